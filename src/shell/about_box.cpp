/*
 * Shows a modal box with the program name and the FNW_VERSION text, a one-line description and an
 * OK button.
 */
#include "shell/about_box.h"

#include <QMessageBox>

namespace fnw::shell {

void showAboutBox(QWidget* parent) {
  QMessageBox box(parent);
  box.setWindowTitle(QStringLiteral("バージョン情報"));
  box.setText(QStringLiteral("Fennaway " FNW_VERSION));
  box.setInformativeText(QStringLiteral("JPEG画像を劣化させずに編集します。"));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

}  // namespace fnw::shell
