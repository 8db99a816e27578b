#include "shell/help_window.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace fnw::shell {

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent), browser_(new QTextBrowser(this)) {
  setWindowTitle(QStringLiteral("Fennaway ヘルプ"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  browser_->setOpenExternalLinks(true);
  browser_->setSearchPaths({QStringLiteral(":/help")});
  resize(720, 640);
}

void HelpWindow::showTopic(const QString& topic) {
  browser_->setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
  if (!topic.isEmpty()) browser_->scrollToAnchor(topic);
  show();
  raise();
  activateWindow();
}

}  // namespace fnw::shell
