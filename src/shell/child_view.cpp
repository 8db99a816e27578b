/*
 * Shows the document's picture in a scroll area and routes mouse and key events to a crop, split
 * or placement tool, chosen by the frame's current EditMode. Every tool call returns a ViewResult,
 * and apply turns it into Qt effects: a repaint, status text, the cursor, a pointer warp, crop bar
 * values, the dash timer, a queued command, or finishing or dropping a placement. It then emits
 * stateChanged. The visible part of the bitmap is cached in shown_ and rebuilt only after a scale,
 * scroll, resize or picture change clears shownValid_. The timer advances phase_, so the dashed
 * outlines march.
 */
#include "shell/child_view.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "shell/core/dashed_line.h"

namespace fnw::shell {
namespace {

// The time between two steps of the dash phase.
constexpr int kTimerMs = 180;

// Any cursor kind not listed here falls back to the arrow.
Qt::CursorShape shapeOf(CursorKind k) {
  switch (k) {
    case CursorKind::SizeWestEast: return Qt::SizeHorCursor;
    case CursorKind::SizeNorthSouth: return Qt::SizeVerCursor;
    case CursorKind::SizeNorthWestSouthEast: return Qt::SizeFDiagCursor;
    case CursorKind::SizeNorthEastSouthWest: return Qt::SizeBDiagCursor;
    case CursorKind::SizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

// Digit keys 1 to 9 of the main keyboard and of the keypad (the same key
// codes; the keypad sets a modifier).
int digitOf(const QKeyEvent* e) {
  const int k = e->key();
  // For example, Key_7 gives 7. Every other key gives 0, which callers read as "no digit", so 0 is
  // never collected.
  return k >= Qt::Key_1 && k <= Qt::Key_9 ? k - Qt::Key_0 : 0;
}

}  // namespace

// geom_ is declared before the tools, so it is built before they are given it. Mouse tracking on
// the viewport lets hover updates arrive with no button held.
ChildView::ChildView(FrameController& frame, settings::Settings& settings, QWidget* parent)
    : QAbstractScrollArea(parent),
      frame_(frame),
      settings_(settings),
      crop_(frame.state(), geom_),
      split_(frame.state(), geom_),
      place_(frame.state(), geom_) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::ArrowCursor);
  // The picture is painted over a background of our own; Qt need not erase.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  // Both bars stay visible; updateScrollBars disables a bar that has nothing to scroll.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  timer_.setInterval(kTimerMs);
  connect(&timer_, &QTimer::timeout, this, &ChildView::tick);
}

void ChildView::setScale(int scale) {
  // setScale reports false when nothing changes, and then nothing is rebuilt or repainted.
  if (!geom_.setScale(scale)) return;
  shownValid_ = false;
  updateScrollBars();
  viewport()->update();
}

// With no picture, the geometry gets a 0 x 0 picture but keeps the MCU size. Without resetView,
// the scale and scroll stay as they were.
void ChildView::pictureChanged(bool resetView) {
  const FrameState& s = frame_.state();
  if (s.hasPicture()) {
    geom_.setPicture(s.width(), s.height(), s.mcuWidth(), s.mcuHeight());
  } else {
    geom_.setPicture(0, 0, s.mcuWidth(), s.mcuHeight());
  }
  if (resetView) {
    timer_.stop();
    // resetView picks the starting scale from the InitScale setting and scrolls back to the
    // origin.
    if (s.hasPicture()) geom_.chooseInitialScale(settings_.InitScale);
    geom_.scrollTo(0, 0);
  }
  shownValid_ = false;
  updateScrollBars();
  viewport()->update();
}

void ChildView::modeLeft() {
  crop_.reset();
  split_.reset();
  place_.reset();
  timer_.stop();
  // The phase restarts, so the next mode's outline begins from the first dash.
  phase_ = kFirstDashPhase;
  viewport()->update();
  Q_EMIT stateChanged();
}

void ChildView::startCrop(bool locked, int ratioWidth, int ratioHeight) {
  const CropLock lock{locked, ratioWidth, ratioHeight};
  CropStartSettings s;
  // The tool receives the InitCrop flag and the first entry of each crop history.
  s.initCrop = settings_.InitCrop != 0;
  s.cropX = settings_.CropX[0];
  s.cropY = settings_.CropY[0];
  s.cropW = settings_.CropW[0];
  s.cropH = settings_.CropH[0];
  apply(crop_.start(lock, s));
}

void ChildView::startPlacement() {
  const FrameState& s = frame_.state();
  // Paste starts at the position pasteStart gives for the current view; other modes resume at the
  // stored placement. The view takes focus so the arrows, Enter and Esc reach keyPressEvent.
  const Point at = s.mode == EditMode::Paste ? pasteStart(geom_)
                                             : Point{s.placement.x, s.placement.y};
  apply(place_.begin(s.mode, at));
  setFocus();
}

bool ChildView::lineSelected() const {
  // True only in split mode with a selected index of 0 or more.
  return frame_.state().mode == EditMode::Split && split_.selected() >= 0;
}

void ChildView::deleteSelectedLine() { apply(split_.deleteSelected()); }

CropApplyResult ChildView::setCropFromBar(CropField field, int value) {
  const BarApplied b = crop_.setCropFromBar(field, value);
  viewport()->update();
  CropApplyResult r;
  r.accepted = b.accepted;
  // A negative otherField means the bar change moved no companion field, so otherField stays unset
  // in the result. The viewport is repainted whether or not the value was accepted.
  if (b.otherField >= 0) {
    r.otherField = static_cast<CropField>(b.otherField);
    r.otherValue = b.otherValue;
  }
  return r;
}

void ChildView::cropMaximum(bool locked, int ratioWidth, int ratioHeight) {
  apply(crop_.cropMaximum(CropLock{locked, ratioWidth, ratioHeight}));
}

void ChildView::updateScrollBars() {
  // setRange and setValue can call scrollContentsBy; the flag makes it ignore those calls, so
  // geom_ is not overwritten while the bars are being set from it.
  syncingScroll_ = true;
  for (Axis a : {Axis::Horizontal, Axis::Vertical}) {
    QScrollBar* bar = a == Axis::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    bar->setRange(0, geom_.maxScroll(a));
    bar->setSingleStep(geom_.lineStep());
    bar->setPageStep(geom_.pageStep(a));
    bar->setValue(geom_.scroll(a));
    // A bar with nothing to scroll is shown disabled.
    bar->setEnabled(geom_.scrollBarEnabled(a));
  }
  syncingScroll_ = false;
}

void ChildView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The base class runs first, then the geometry learns the new viewport size; the cached picture
  // must be rebuilt at that size.
  geom_.setClientSize(viewport()->width(), viewport()->height());
  shownValid_ = false;
  updateScrollBars();
}

void ChildView::scrollContentsBy(int, int) {
  if (syncingScroll_) return;
  // The offsets passed in are ignored; the absolute bar values set the scroll.
  geom_.scrollTo(horizontalScrollBar()->value(), verticalScrollBar()->value());
  shownValid_ = false;
  viewport()->update();
}

void ChildView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  // Only the low 24 bits of BGColor are used as the colour.
  const QColor background = QColor::fromRgb(settings_.BGColor & 0xFFFFFF);
  const FrameState& s = frame_.state();
  const int vw = geom_.visibleWidth();
  const int vh = geom_.visibleHeight();
  // With no picture, or no visible area, the whole viewport is just background.
  if (!s.hasPicture() || vw <= 0 || vh <= 0) {
    painter.fillRect(viewport()->rect(), background);
    return;
  }
  // Only the background around the picture is filled, so the picture does
  // not flicker.
  painter.fillRect(QRect(vw, 0, viewport()->width() - vw, viewport()->height()), background);
  // This strip is only vw wide, so the corner is not filled twice. For an 800 x 600 viewport
  // showing 500 x 400 of picture, the strips are x 500 to 800 at full height and y 400 to 600 for
  // x 0 to 500.
  painter.fillRect(QRect(0, vh, vw, viewport()->height() - vh), background);
  // The cache is rebuilt when it is invalid or its size differs; a new image is allocated only
  // when the size differs.
  if (!shownValid_ || shown_.width() != vw || shown_.height() != vh) {
    if (shown_.width() != vw || shown_.height() != vh) shown_ = QImage(vw, vh, QImage::Format_RGB888);
    if (shown_.isNull()) return;  // no memory: the background stays
    // bytesPerLine is passed as the stride because QImage rows can be padded beyond 3 x width.
    std::span<uint8_t> rgb(shown_.bits(), static_cast<std::size_t>(shown_.sizeInBytes()));
    geom_.fillVisible(s.doc.image.bitmap, rgb, static_cast<int>(shown_.bytesPerLine()));
    shownValid_ = true;
  }
  // A placement is drawn only in Paste or Date mode, and only with a non-empty picture. Outlines
  // are drawn in Split or Crop mode, or whenever a crop is remembered.
  const bool placing = (s.mode == EditMode::Paste || s.mode == EditMode::Date) &&
                       !s.placement.picture.empty();
  const bool outlined = s.mode == EditMode::Split || s.mode == EditMode::Crop || s.rememberedCrop;
  if (!placing && !outlined) {
    painter.drawImage(0, 0, shown_);
    return;
  }
  // The overlays go on a copy so the cache stays clean for the next tick.
  QImage frame = shown_.copy();
  if (frame.isNull()) return;
  if (placing) {
    std::span<uint8_t> rgb(frame.bits(), static_cast<std::size_t>(frame.sizeInBytes()));
    compositePlacement(s.placement, geom_, rgb, static_cast<int>(frame.bytesPerLine()));
  }
  paintOutlines(frame);
  painter.drawImage(0, 0, frame);
}

// Collects dash segments in window pixels, then paints each pixel black or white according to
// dashWhite for its phase and its offset along the segment. Pixels outside the image are skipped.
void ChildView::paintOutlines(QImage& image) {
  const FrameState& s = frame_.state();
  OutlineSource source;
  source.mode = s.mode;
  source.crop = crop_.liveRect();
  source.rememberedCrop = s.rememberedCrop;
  source.rememberedRect = s.rememberedRect;
  source.lines = &s.lines;
  // Only the segments that dashSegment accepts are kept.
  const std::vector<PictureLine> lines = outlineLines(source, s.width(), s.height());
  std::vector<DashSegment> segments;
  // The crop rectangle marches while crop mode runs; other outlines stand
  // still on the picture.
  const int staticPhase = 0;
  const int rectPhase = s.mode == EditMode::Crop ? phase_ : staticPhase;
  for (const PictureLine& l : lines) {
    DashSegment seg;
    if (dashSegment(geom_, l, rectPhase, seg)) segments.push_back(seg);
  }
  // A line being dragged keeps the static phase. The selected line is drawn a second time, on top,
  // with the moving phase.
  if (s.mode == EditMode::Split) {
    // The selected line marches; a line being drawn, moved or stretched is
    // shown where the pointer has it.
    if (split_.dragging()) {
      DashSegment seg;
      if (dashSegment(geom_, split_.liveLine(), staticPhase, seg)) segments.push_back(seg);
    } else if (split_.selected() >= 0) {
      // The selected index is used directly as a position in the slot list.
      const SplitLine& sel = s.lines.slots()[static_cast<std::size_t>(split_.selected())];
      DashSegment seg;
      if (dashSegment(geom_, splitPictureLine(sel), phase_, seg)) segments.push_back(seg);
    }
  }
  const int w = image.width();
  const int h = image.height();
  for (const DashSegment& seg : segments) {
    for (int k = 0; k < seg.length; ++k) {
      const int x = seg.horizontal ? seg.x + k : seg.x;
      const int y = seg.horizontal ? seg.y : seg.y + k;
      if (x < 0 || y < 0 || x >= w || y >= h) continue;
      // Each RGB888 pixel is 3 bytes, so column x starts at byte 3 * x.
      uchar* px = image.scanLine(y) + 3 * x;
      const uchar v = dashWhite(seg.phase, k) ? 255 : 0;
      px[0] = px[1] = px[2] = v;
    }
  }
}

void ChildView::tick() {
  phase_ = nextDashPhase(phase_);
  viewport()->update();
}

Point ChildView::windowPoint(const QMouseEvent* e) const {
  // The viewport position is truncated to whole pixels.
  const QPoint p = e->position().toPoint();
  return {p.x(), p.y()};
}

// A std::set is ordered, so rbegin is the largest digit held. Holding 3 and 5 gives 5; holding
// none gives 0.
int ChildView::heldDivisions() const { return digitsHeld_.empty() ? 0 : *digitsHeld_.rbegin(); }

void ChildView::apply(const ViewResult& r) {
  if (r.redrawAll) {
    viewport()->update();
  } else if (r.redrawArea) {
    // The area to redraw is converted to window coordinates before the partial update.
    const PixelRect w = geom_.windowRect(*r.redrawArea);
    viewport()->update(QRect(w.left, w.top, w.width(), w.height()));
  }
  if (r.status) Q_EMIT statusText(QString::fromStdString(*r.status));
  if (r.cursor) viewport()->setCursor(shapeOf(*r.cursor));
  if (r.warpPointer) {
    // The warp point is in viewport coordinates and is mapped to screen coordinates first.
    QCursor::setPos(viewport()->mapToGlobal(QPoint(r.warpPointer->x, r.warpPointer->y)));
  }
  if (r.cropBar) Q_EMIT cropShown(r.cropBar->left, r.cropBar->top, r.cropBar->width, r.cropBar->height);
  if (r.timer == TimerChange::Start) timer_.start();
  if (r.timer == TimerChange::Stop) timer_.stop();
  if (r.postCommand != 0) {
    const int id = r.postCommand;
    // The command is queued, so it runs after this event handler and the rest of this result have
    // finished.
    QMetaObject::invokeMethod(this, [this, id] { Q_EMIT commandRequested(id); }, Qt::QueuedConnection);
  }
  if (r.placement == PlacementRequest::Finish) {
    frame_.finishPlacement();
  } else if (r.placement == PlacementRequest::Drop) {
    frame_.dropPlacement();
  }
  // stateChanged is emitted for every result, even one that changed nothing.
  Q_EMIT stateChanged();
}

void ChildView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const Point p = windowPoint(event);
  switch (frame_.state().mode) {
    case EditMode::Crop: apply(crop_.press(p)); break;
    case EditMode::Split: apply(split_.press(p)); break;
    case EditMode::Paste:
    case EditMode::Date: apply(place_.press(p)); break;
    default: break;
  }
}

void ChildView::mouseMoveEvent(QMouseEvent* event) {
  const Point p = windowPoint(event);
  const FrameState& s = frame_.state();
  switch (s.mode) {
    case EditMode::Crop: {
      // The aspect lock is read afresh on each move; with no provider, a default CropLock is used.
      const CropLock lock = lockProvider_ ? lockProvider_() : CropLock{};
      apply(crop_.dragging() ? crop_.move(p, lock) : crop_.hover(p));
      break;
    }
    case EditMode::Split: apply(split_.dragging() ? split_.move(p) : split_.hover(p)); break;
    case EditMode::Paste:
    case EditMode::Date:
      if (place_.dragging()) {
        apply(place_.move(p));
      } else {
        // Without a drag, placement modes only report the snapped position under the pointer.
        Q_EMIT statusText(QString::fromStdString(pointStatus(geom_.snapped(p))));
      }
      break;
    default: break;
  }
}

void ChildView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  switch (frame_.state().mode) {
    case EditMode::Crop: apply(crop_.release()); break;
    // The split tool receives the largest digit held at release, or 0.
    case EditMode::Split: apply(split_.release(heldDivisions())); break;
    case EditMode::Paste:
    case EditMode::Date: apply(place_.release()); break;
    default: break;
  }
}

void ChildView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && frame_.state().mode == EditMode::Split) {
    apply(split_.doubleClick(windowPoint(event)));
  }
}

void ChildView::keyPressEvent(QKeyEvent* event) {
  // Digits are recorded in every mode, before any other handling.
  if (const int d = digitOf(event)) digitsHeld_.insert(d);
  const EditMode mode = frame_.state().mode;
  if (mode == EditMode::Paste || mode == EditMode::Date) {
    PlacementKey key = PlacementKey::Other;
    switch (event->key()) {
      case Qt::Key_Left: key = PlacementKey::Left; break;
      case Qt::Key_Right: key = PlacementKey::Right; break;
      case Qt::Key_Up: key = PlacementKey::Up; break;
      case Qt::Key_Down: key = PlacementKey::Down; break;
      case Qt::Key_Space: key = PlacementKey::Space; break;
      case Qt::Key_Return:
      case Qt::Key_Enter: key = PlacementKey::Enter; break;
      case Qt::Key_Escape: key = PlacementKey::Escape; break;
      default: break;
    }
    const ViewResult r = place_.key(key);
    // A key the placement tool does not handle falls through to the scroll area, which scrolls on
    // the arrows.
    if (r.handled) {
      apply(r);
      return;
    }
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void ChildView::keyReleaseEvent(QKeyEvent* event) {
  // Auto-repeat releases are ignored, so a digit stays in the set while it is physically held.
  if (!event->isAutoRepeat()) {
    if (const int d = digitOf(event)) digitsHeld_.erase(d);
  }
  QAbstractScrollArea::keyReleaseEvent(event);
}

}  // namespace fnw::shell
