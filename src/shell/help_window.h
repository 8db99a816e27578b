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
  // Shows one page of the help (a file name under the help folder, such as
  // "batch.html"), at `anchor` when one is given.
  void showPage(const QString& page, const QString& anchor = QString());
  QTextBrowser* browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};

// F1 in a dialog: the help page of that dialog in a help window of its own.
void openHelpPage(QWidget* from, const QString& page, const QString& anchor = QString());

// Which place of a dialog's help page a control belongs to: the anchor set
// on the control or on the nearest widget around it (a group), so that F1
// opens the page where the focused control is explained.
void setHelpAnchor(QWidget* w, const QString& anchor);
QString helpAnchorAt(QWidget* w);

}  // namespace fnw::shell
