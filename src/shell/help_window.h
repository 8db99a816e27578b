// The help pages: HTML in Japanese, shipped with the program, shown in a
// window of their own. A topic is an anchor of the pages.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace fnw::shell {

class HelpWindow : public QDialog {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  // Shows the contents, or the anchor `topic` when it is not empty.
  void showTopic(const QString& topic);
  QTextBrowser* browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};

}  // namespace fnw::shell
