/*
 * A tool-tip window that measures its text in a 12-point font, sizes itself with a 5-pixel margin
 * around it and opens at a global point, with the work area's right edge handed to popupLeft for
 * its left side. It hides itself when the pointer moves or leaves beyond its hit rectangle. A
 * right-click becomes rightClicked with the Shift state, and a left double-click becomes
 * openRequested with the index stored by the last showDetail.
 */
#include "browse/detail_popup.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "browse/core/detail_text.h"

namespace fnw::browse {

namespace {
constexpr int kMargin = 5;
}

DetailPopup::DetailPopup(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      font_(QStringLiteral("Noto Sans CJK JP"), 12) {
  // Shown without activating, so the window underneath keeps the keyboard focus.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  // Tracking delivers moves with no button held, which the hide-on-leaving test needs.
  setMouseTracking(true);
  setAutoFillBackground(true);
  QPalette pal = palette();
  // The tip colours of the current palette are used as its background and text colours.
  pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
  pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
  setPalette(pal);
}

void DetailPopup::showDetail(const QPoint& at, int index, const QString& text, int minWidth) {
  index_ = index;
  text_ = text;
  // Measured in a 10000-pixel square, so in practice lines end only at the text's own line breaks.
  const QRect textRect = QFontMetrics(font_).boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft, text);
  const int width = std::max(textRect.width() + 2 * kMargin, minWidth);
  const int height = textRect.height() + 2 * kMargin;
  const QScreen* screen = QGuiApplication::screenAt(at);
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With no screen at all, the edge is put exactly at the pop-up's right side when placed at at.x.
  const int workRight = screen ? screen->availableGeometry().right() + 1 : at.x() + width;
  setGeometry(popupLeft(at.x(), width, workRight), at.y(), width, height);
  show();
  update();
}

void DetailPopup::hideDetail() {
  if (isVisible()) hide();
}

void DetailPopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font_);
  p.setPen(palette().color(QPalette::WindowText));
  // Drawn with the same 10000-pixel box as it was measured, so the layout matches its size.
  p.drawText(QRect(kMargin, kMargin, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, text_);
}

void DetailPopup::mouseMoveEvent(QMouseEvent* event) {
  // The hit rectangle reaches one pixel beyond the top and left edges.
  const QRect hit(-1, -1, width(), height());
  if (!hit.contains(event->position().toPoint())) hideDetail();
}

void DetailPopup::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton)
    Q_EMIT rightClicked((event->modifiers() & Qt::ShiftModifier) != 0);
}

void DetailPopup::mouseDoubleClickEvent(QMouseEvent* event) {
  // index_ is the item given to the last showDetail, -1 before the first.
  if (event->button() == Qt::LeftButton) Q_EMIT openRequested(index_);
}

void DetailPopup::leaveEvent(QEvent*) {
  // Leaving for a place outside the hit rectangle; a leave that comes while
  // the pointer is still over the pop-up (it was shown under the pointer)
  // changes nothing.
  const QRect hit(-1, -1, width(), height());
  if (!hit.contains(mapFromGlobal(QCursor::pos()))) hideDetail();
}

}  // namespace fnw::browse
