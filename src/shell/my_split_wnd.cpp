/*
 * Lays out two child panes along one axis around a draggable bar, with SplitterModel holding every
 * position and the drag state. A left press on the bar starts a drag. Mouse moves and arrow keys
 * then update the model and a translucent tracker strip, while the panes stay put. Release, Enter,
 * Esc or lost focus end the drag through endDrag, which relayouts and returns focus to the widget
 * that had it. A double-click on the bar asks the model to turn it and relayouts at once.
 */
#include "shell/my_split_wnd.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

namespace fnw::shell {

MySplitWnd::MySplitWnd(QWidget* first, QWidget* second, int spltPos, QWidget* parent)
    : QWidget(parent), model_(spltPos), first_(first), second_(second), tracker_(new QWidget(this)) {
  // Reparenting makes the splitter own both panes and place them in its own coordinates.
  first_->setParent(this);
  second_->setParent(this);
  // The tracking bar: a dark half-tone strip over the panes while dragging.
  tracker_->setAttribute(Qt::WA_TransparentForMouseEvents);
  tracker_->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 128);"));
  tracker_->hide();
  // The splitter takes focus on the press that starts a drag, so the arrow keys, Enter and Esc
  // reach keyPressEvent.
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  relayout();
}

// When stacked, every measure runs down the height and y; otherwise it runs across the width and
// x.
int MySplitWnd::total() const { return model_.stacked() ? height() : width(); }

int MySplitWnd::along(const QPoint& p) const { return model_.stacked() ? p.y() : p.x(); }

QRect MySplitWnd::barRect() const {
  const SplitLayout l = model_.layout(total());
  if (model_.stacked()) return QRect(0, l.barStart, width(), SplitterModel::kBarThickness);
  return QRect(l.barStart, 0, SplitterModel::kBarThickness, height());
}

void MySplitWnd::relayout() {
  const SplitLayout l = model_.layout(total());
  if (model_.stacked()) {
    first_->setGeometry(0, l.firstStart, width(), l.firstExtent);
    second_->setGeometry(0, l.secondStart, width(), l.secondExtent);
    setCursor(Qt::SplitVCursor);
  } else {
    first_->setGeometry(l.firstStart, 0, l.firstExtent, height());
    second_->setGeometry(l.secondStart, 0, l.secondExtent, height());
    setCursor(Qt::SplitHCursor);
  }
}

void MySplitWnd::showTracker() {
  // The tracker marks where the bar would land, from the model's drag extent; the panes only move
  // when endDrag accepts.
  const int start = model_.dragExtent() + SplitterModel::kEdge;
  if (model_.stacked()) {
    tracker_->setGeometry(0, start, width(), SplitterModel::kBarThickness);
  } else {
    tracker_->setGeometry(start, 0, SplitterModel::kBarThickness, height());
  }
  tracker_->show();
  tracker_->raise();
}

void MySplitWnd::resizeEvent(QResizeEvent*) { relayout(); }

void MySplitWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !barRect().contains(event->position().toPoint())) return;
  model_.BeginDrag(along(event->position().toPoint()), total());
  // Remembered so that endDrag can hand focus back after the splitter took it for the keys.
  focusBefore_ = QApplication::focusWidget();
  setFocus(Qt::MouseFocusReason);
  showTracker();
}

void MySplitWnd::mouseMoveEvent(QMouseEvent* event) {
  if (!model_.dragging()) return;
  model_.DragTo(along(event->position().toPoint()));
  showTracker();
}

void MySplitWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && model_.dragging()) endDrag(true);
}

void MySplitWnd::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (!barRect().contains(p)) return;
  // Any drag still open is dropped without moving the panes before the model turns the bar.
  if (model_.dragging()) model_.CancelDrag();
  tracker_->hide();
  model_.DoubleClick(p.x(), p.y());
  relayout();
}

void MySplitWnd::keyPressEvent(QKeyEvent* event) {
  if (!model_.dragging()) {
    QWidget::keyPressEvent(event);
    return;
  }
  SplitterKey key;
  switch (event->key()) {
    case Qt::Key_Left: key = SplitterKey::Left; break;
    case Qt::Key_Right: key = SplitterKey::Right; break;
    case Qt::Key_Up: key = SplitterKey::Up; break;
    case Qt::Key_Down: key = SplitterKey::Down; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: endDrag(true); return;
    case Qt::Key_Escape: endDrag(false); return;
    // While dragging, every other key is swallowed instead of reaching the base class.
    default: return;
  }
  // Ctrl is passed as a flag, so the model decides whether the step is larger.
  model_.Key(key, event->modifiers() & Qt::ControlModifier);
  // The pointer follows the bar, as it would under the hand.
  const QPoint local = model_.stacked() ? QPoint(mapFromGlobal(QCursor::pos()).x(), model_.dragPointer())
                                        : QPoint(model_.dragPointer(), mapFromGlobal(QCursor::pos()).y());
  QCursor::setPos(mapToGlobal(local));
  showTracker();
}

void MySplitWnd::focusOutEvent(QFocusEvent* event) {
  // Losing focus mid-drag acts like Esc: the drag is cancelled, not kept.
  if (model_.dragging()) endDrag(false);
  QWidget::focusOutEvent(event);
}

void MySplitWnd::endDrag(bool accept) {
  if (accept) {
    model_.EndDrag();
  } else {
    model_.CancelDrag();
  }
  tracker_->hide();
  relayout();
  // focusBefore_ is null when no widget had focus at the press; then focus stays on the splitter.
  if (focusBefore_) focusBefore_->setFocus();
  focusBefore_ = nullptr;
}

}  // namespace fnw::shell
