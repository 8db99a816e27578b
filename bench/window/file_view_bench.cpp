// The thumbnail list in its widget, without a display: a folder of many
// small files (time to the first drawn thumbnail and to the last, the
// longest the window's thread was kept from its events, the memory the list
// grew by), and a picture opened in the main window while a folder of large
// photographs loads (time from the open to the picture being painted,
// against the same open with the list idle).
//
//   QT_QPA_PLATFORM=offscreen file_view_bench [FOLDER]
//
// FOLDER holds list10k and list40 as thumbnail_list_bench makes them
// (default /tmp/fnw-bench); run that first.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "browse/file_view.h"
#include "shell/main_frame.h"

namespace {

long residentKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Runs the event loop until `done` holds; returns the longest gap between
// two ticks of a 5 ms timer, in ms: how long the window could not react.
double runUntil(const std::function<bool()>& done, double& elapsedMs) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  qint64 worst = 0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    worst = std::max(worst, now - last);
    last = now;
  });
  tick.start();
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  elapsedMs = clock.nsecsElapsed() / 1e6;
  return worst / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::string dir = argc > 1 ? argv[1] : "/tmp/fnw-bench";

  {
    fnw::settings::Settings settings;
    settings.DirTree = "";
    fnw::browse::CFileView view(settings, nullptr, {}, {dir});
    view.resize(600, 800);
    view.show();
    QCoreApplication::processEvents();
    const long before = residentKb();
    QElapsedTimer clock;
    clock.start();
    view.setFolder(dir + "/list10k");
    double firstMs = 0, allMs = 0;
    const double stall1 = runUntil([&] { return view.loadedCount() > 0; }, firstMs);
    const double stall2 = runUntil([&] { return view.loadedCount() == view.count() && view.count() > 0; }, allMs);
    std::printf("list of %d small files: first thumbnail drawn after %.1f ms, all after %.0f ms; "
                "longest wait of the window's thread %.1f ms; memory grew by %.1f MB\n",
                view.count(), firstMs, firstMs + allMs, std::max(stall1, stall2),
                (residentKb() - before) / 1024.0);
  }

  // Opening a picture while 40 photographs load, against the same open with
  // the list idle.
  const std::string photo = dir + "/list40/photo0.jpg";
  for (int loading = 0; loading < 2; ++loading) {
    double best = 1e9, worstStall = 0;
    for (int round = 0; round < 5; ++round) {
      fnw::settings::Settings settings;
      settings.InitScale = 8;
      settings.DirTree = loading ? dir + "/list40" : "";
      fnw::shell::CMainFrame frame(settings);
      frame.resize(1200, 800);
      frame.show();
      QCoreApplication::processEvents();
      if (loading) {
        double ms = 0;
        runUntil([&] { return frame.fileView()->loadedCount() >= 2; }, ms);
      }
      QElapsedTimer clock;
      clock.start();
      frame.openFile(photo);
      QCoreApplication::processEvents();
      best = std::min(best, clock.nsecsElapsed() / 1e6);
      if (loading) {
        double ms = 0;
        worstStall = std::max(worstStall, runUntil([&] { return !frame.fileView()->loading(); }, ms));
      }
    }
    std::printf("open of a 24 MP photograph %s: %.0f ms (best of 5)\n",
                loading ? "while the list loads 40 photographs" : "with the list idle", best);
  }
  return 0;
}
