// CChildView: the picture view. It shows the document's decoded picture at
// 1/1 to 1/8 with scroll bars, and routes the pointer and the keys to the
// tool of the current mode (crop, split lines, placement). It paints only
// the visible part of the picture, built afresh from the bitmap.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>
#include <functional>
#include <set>

#include "settings/settings.h"
#include "shell/core/crop_bar_model.h"
#include "shell/core/crop_tool.h"
#include "shell/core/frame_controller.h"
#include "shell/core/placement_tool.h"
#include "shell/core/split_tool.h"
#include "shell/core/view_geometry.h"

namespace fnw::shell {

class ChildView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  ChildView(FrameController& frame, settings::Settings& settings, QWidget* parent = nullptr);

  const ViewGeometry& geometry() const { return geom_; }
  int scale() const { return geom_.scale(); }
  void setScale(int scale);
  int dashPhase() const { return phase_; }
  bool timerRunning() const { return timer_.isActive(); }

  // A new picture (or new pixels of the same one).
  void pictureChanged(bool resetView);
  // The frame left the mode: no selection, no drag, no timer.
  void modeLeft();
  void startCrop(bool locked, int ratioWidth, int ratioHeight);
  void startPlacement();
  bool lineSelected() const;
  void deleteSelectedLine();
  CropApplyResult setCropFromBar(CropField field, int value);
  void cropMaximum(bool locked, int ratioWidth, int ratioHeight);
  // The crop bar's aspect lock, read when a crop drag moves.
  void setLockProvider(std::function<CropLock()> provider) { lockProvider_ = std::move(provider); }
  const SplitTool& splitTool() const { return split_; }
  const CropTool& cropTool() const { return crop_; }

 Q_SIGNALS:
  void statusText(const QString& text);
  void commandRequested(int id);
  void cropShown(int left, int top, int width, int height);
  // The selection or the mode's state changed: the frame refreshes its
  // commands.
  void stateChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void apply(const ViewResult& r);
  void updateScrollBars();
  void tick();
  int heldDivisions() const;
  Point windowPoint(const QMouseEvent* e) const;
  void paintOutlines(QImage& image);

  FrameController& frame_;
  settings::Settings& settings_;
  ViewGeometry geom_;
  CropTool crop_;
  SplitTool split_;
  PlacementTool place_;
  QTimer timer_;
  int phase_ = kFirstDashPhase;
  std::set<int> digitsHeld_;
  // The visible part of the picture at the current scale and scroll, built
  // from the bitmap only when one of those changes: the marching outlines
  // and a picture being placed are drawn over a copy of it, so a tick of
  // the timer costs a copy, not a new walk over the bitmap.
  QImage shown_;
  bool shownValid_ = false;
  bool syncingScroll_ = false;
  std::function<CropLock()> lockProvider_;
};

}  // namespace fnw::shell
