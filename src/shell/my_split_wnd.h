// CMySplitWnd: the two panes of the main window, the picture view first and
// the thumbnail list second, side by side or stacked, with a bar between
// them that the mouse (or, while dragging, the arrow keys) moves and a
// double-click turns.
#pragma once

#include <QWidget>

#include "shell/core/splitter_model.h"

namespace fnw::shell {

class MySplitWnd : public QWidget {
  Q_OBJECT

 public:
  MySplitWnd(QWidget* first, QWidget* second, int spltPos, QWidget* parent = nullptr);

  const SplitterModel& model() const { return model_; }
  // SpltPos to store at exit.
  int storedPosition() const { return model_.storedPos(); }
  // The bar's rectangle in the splitter's pixels.
  QRect barRect() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int total() const;
  int along(const QPoint& p) const;
  void relayout();
  void showTracker();
  void endDrag(bool accept);

  SplitterModel model_;
  QWidget* first_;
  QWidget* second_;
  QWidget* tracker_;
  QWidget* focusBefore_ = nullptr;
};

}  // namespace fnw::shell
