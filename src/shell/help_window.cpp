/*
 * Builds a non-modal help dialog around a QTextBrowser that reads pages from the program's
 * resources under :/help. Help anchors are kept on widgets as a dynamic property, so F1 can find
 * the section for the focused control.
 */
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

void HelpWindow::showTopic(const QString& topic) { showPage(QStringLiteral("index.html"), topic); }

void HelpWindow::showPage(const QString& page, const QString& anchor) {
  browser_->setSource(QUrl(QStringLiteral("qrc:/help/") + page));
  if (!anchor.isEmpty()) browser_->scrollToAnchor(anchor);
  show();
  raise();
  activateWindow();
}

void openHelpPage(QWidget* from, const QString& page, const QString& anchor) {
  // Each call makes a new window, parented to the caller's top-level window and deleted when
  // closed, so several can be open at once.
  auto* help = new HelpWindow(from ? from->window() : nullptr);
  help->setAttribute(Qt::WA_DeleteOnClose);
  help->showPage(page, anchor);
}

namespace {
const char* const kHelpAnchor = "fnwHelpAnchor";
}

void setHelpAnchor(QWidget* w, const QString& anchor) { w->setProperty(kHelpAnchor, anchor); }

QString helpAnchorAt(QWidget* w) {
  // The walk stops at the first widget that has the property at all, so an anchor set to an empty
  // string still hides those of the widgets around it.
  for (; w; w = w->parentWidget()) {
    const QVariant a = w->property(kHelpAnchor);
    if (a.isValid()) return a.toString();
  }
  return QString();
}

}  // namespace fnw::shell
