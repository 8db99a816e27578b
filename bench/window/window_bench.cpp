// The window's speed on a large photo, against the reference tools in the
// same run: from the open command to the painted picture (against djpeg
// -bmp), and from a quarter turn to the painted new picture (against
// jpegtran -rotate 90 -trim plus djpeg -bmp); and the memory a picture
// holds while it is open (against djpeg's peak for the same file).
//
//   QT_QPA_PLATFORM=offscreen window_bench [PHOTO.jpg]
//
// Without a photo, the 6000x4000 picture of decode_bench is made.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "shell/child_view.h"
#include "shell/main_frame.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

int shell(const std::string& cmd) {
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double timeCommand(const std::string& cmd, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    if (shell(cmd) != 0) return -1;
    best = std::min(best, since(t0));
  }
  return best;
}

// Peak resident memory of a command, in kB.
long peakKb(const std::string& cmd) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  return ru.ru_maxrss;
}

long residentKb() {
  std::ifstream in("/proc/self/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "VmRSS:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

void row(const char* what, double ours, double theirs, const char* against) {
  std::printf("%-36s ours %7.3f s   %-34s %7.3f s   ratio %.2f\n", what, ours, against, theirs,
              ours / theirs);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string photo = argc > 1 ? argv[1] : "";
  if (photo.empty()) {
    photo = "/tmp/fnw-bench/base420.jpg";
    if (shell("test -f " + photo) != 0) {
      shell("mkdir -p /tmp/fnw-bench");
      std::printf("making the 6000x4000 test picture ...\n");
      if (shell("convert-im6.q16 -size 6000x4000 plasma:tan-steelblue -seed 5 -attenuate 0.3 "
                "+noise Gaussian -depth 8 ppm:- | cjpeg -quality 90 -sample 2x2 -outfile " +
                photo) != 0) {
        std::fprintf(stderr, "cannot make the test picture (needs ImageMagick and cjpeg)\n");
        return 1;
      }
    }
  }
  const int runs = 5;
  fnw::settings::Settings settings;
  settings.InitScale = 0;  // automatic, as a user starts
  fnw::shell::CMainFrame frame(settings);
  frame.resize(1600, 1000);
  frame.show();
  QApplication::processEvents();

  auto paint = [&frame] { frame.view()->viewport()->repaint(); };

  double open = 1e9;
  long heldKb = 0;
  for (int i = 0; i < runs; ++i) {
    frame.controller().leaveMode(false, false, true);
    frame.controller().state().doc = fnw::Document{};
    QApplication::processEvents();
    const long before = residentKb();
    const auto t0 = Clock::now();
    frame.openPath(QString::fromStdString(photo));
    paint();
    open = std::min(open, since(t0));
    heldKb = std::max(heldKb, residentKb() - before);
  }
  const double djpeg = timeCommand("djpeg -bmp -outfile /dev/null '" + photo + "'", runs);
  row("open to painted picture", open, djpeg, "djpeg -bmp");

  double turn = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    frame.controller().rotateColour(1, fnw::ColourFlags::None);
    paint();
    turn = std::min(turn, since(t0));
  }
  const double jpegtran =
      timeCommand("jpegtran -rotate 90 -trim -outfile /tmp/fnw-bench/turned.jpg '" + photo + "'", runs);
  const double djpegTurned = timeCommand("djpeg -bmp -outfile /dev/null /tmp/fnw-bench/turned.jpg", runs);
  row("quarter turn to painted picture", turn, jpegtran + djpegTurned,
      "jpegtran -rotate 90 -trim + djpeg");

  const long djpegKb = peakKb("djpeg -bmp -outfile /dev/null '" + photo + "'");
  std::printf("%-36s ours %7.1f MB   %-34s %7.1f MB   ratio %.2f\n", "memory held by the open picture",
              heldKb / 1024.0, "djpeg -bmp peak", djpegKb / 1024.0,
              static_cast<double>(heldKb) / static_cast<double>(djpegKb));
  return 0;
}
