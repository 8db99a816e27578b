// fennaway [--ini PATH] [FILE]: the editor's window. FILE is what the desktop
// passes when a user opens a JPEG with the program.
#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>

#include "platform/program_path.h"
#include "settings/settings_store.h"
#include "shell/main_frame.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Fennaway"));
  QApplication::setApplicationVersion(QStringLiteral(FNW_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Fennaway: JPEG画像を劣化させずに編集します。"));
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption ini(QStringLiteral("ini"), QStringLiteral("設定ファイル"), QStringLiteral("PATH"));
  parser.addOption(ini);
  parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("開くJPEGファイル"));
  parser.process(app);

  // A Japanese font for every text of the window, when one is installed.
  for (const QString& family : {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP")}) {
    if (QFontDatabase::hasFamily(family)) {
      QFont font(family, 10);
      QApplication::setFont(font);
      break;
    }
  }

  const std::string iniPath =
      parser.isSet(ini) ? parser.value(ini).toStdString() : fnw::settings::defaultIniPath();
  fnw::settings::Settings settings;
  std::string problem;
  const bool loaded =
      fnw::settings::LoadSettings(settings, iniPath, fnw::platform::currentFolder(), &problem);

  int status = 0;
  {
    fnw::shell::CMainFrame frame(settings);
    frame.show();
    if (!loaded && !problem.empty()) {
      QMessageBox::warning(&frame, QStringLiteral("Fennaway"), QString::fromStdString(problem));
    }
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) frame.openPath(files.front());
    status = QApplication::exec();
  }
  // A file refused at start (too large to be settings) is left as it is;
  // the user has been told.
  std::string error;
  if (loaded && !fnw::settings::SaveSettings(settings, iniPath, &error)) {
    QMessageBox::warning(nullptr, QStringLiteral("Fennaway"), QString::fromStdString(error));
  }
  return status;
}
