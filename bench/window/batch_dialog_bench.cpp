// A batch from the dialog against `fennaway-cli batch` with the same choices
// and the same number of workers: the dialog's queued log and questions must
// not slow the run. Usage: batch_dialog_bench PICTURE.jpg [COPIES] [ROUNDS]
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "settings/settings_store.h"
#include "shell/batch_dialog.h"

namespace fs = std::filesystem;
using namespace fnw;

namespace {

// Clears the output folder first, so every round writes all files anew. The time covers starting
// the process and waiting, with no time limit, for it to end.
double runCli(const std::string& in, const std::string& out, const std::string& ini) {
  fs::remove_all(out);
  QElapsedTimer t;
  t.start();
  QProcess p;
  p.start(QStringLiteral(FNW_CLI_PATH),
          {QStringLiteral("batch"), QString::fromStdString(in), QString::fromStdString(out),
           QStringLiteral("--ini"), QString::fromStdString(ini)});
  p.waitForFinished(-1);
  return t.elapsed() / 1000.0;
}

// Loads the same ini file the command-line run uses, then points the source and destination
// folders at this round's folders, so both runs make the same choices.
double runDialog(const std::string& in, const std::string& out, const std::string& ini) {
  fs::remove_all(out);
  settings::Settings s;
  settings::LoadSettings(s, ini, fs::current_path().string());
  s.Batch.SrcDir = in;
  s.Batch.DstDir = out;
  shell::BatchDialog d(nullptr, s, QString());
  QEventLoop wait;
  // Connected before the click, so the end of the run quits the local loop and the timer stops
  // only when the dialog reports that it has finished.
  QObject::connect(&d, &shell::BatchDialog::runFinished, &wait, &QEventLoop::quit);
  QElapsedTimer t;
  t.start();
  d.runButton()->click();
  wait.exec();
  return t.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is constructed, since the platform is chosen there; no display is
  // needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PICTURE.jpg [COPIES] [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int copies = argc > 2 ? std::atoi(argv[2]) : 40;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  const fs::path root = fs::temp_directory_path() / "fnw_batch_dialog_bench";
  // Removes what an earlier run left behind; copy_file fails on a name that already exists.
  fs::remove_all(root);
  const std::string in = (root / "in").string();
  fs::create_directories(in);
  for (int i = 0; i < copies; ++i) {
    std::string name = "p";
    name += std::to_string(i);
    name += ".jpg";
    fs::copy_file(argv[1], fs::path(in) / name);
  }
  // Rotate 90 with optimised tables: every file is decoded, turned and
  // entropy-coded again.
  settings::Settings stored;
  stored.Batch.Option = static_cast<int>(batch::option::kDefault | batch::option::kOptimise | 1);
  const std::string ini = (root / "bench.ini").string();
  // Both runners read their choices from this one file.
  settings::SaveSettings(stored, ini);

  // Starting at 1e9 lets the first round's time replace it; after that, each time is kept only if
  // it is the best so far.
  double cli = 1e9, dialog = 1e9;
  for (int r = 0; r < rounds; ++r) {
    // The two runs alternate within each round, so load from other work affects both alike. Each
    // run writes to its own folder.
    cli = std::min(cli, runCli(in, (root / "cli").string(), ini));
    dialog = std::min(dialog, runDialog(in, (root / "dialog").string(), ini));
  }
  // The percentage is the dialog's extra time relative to the CLI: a CLI time of 2.000 s and a
  // dialog time of 2.100 s print +5.0%.
  std::printf("%d files, best of %d: fennaway-cli batch %.3f s, dialog %.3f s (%+.1f%%)\n", copies,
              rounds, cli, dialog, 100.0 * (dialog - cli) / cli);
  fs::remove_all(root);
  return 0;
}
