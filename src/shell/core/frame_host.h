// What the frame's logic asks of the window around it. The Qt main window
// implements it; the tests record the calls.
#pragma once

#include <string>
#include <string_view>

namespace fnw::shell {

class FrameHost {
 public:
  virtual ~FrameHost() = default;
  // The status pane's text; an empty text clears it.
  virtual void setStatus(std::string_view text) = 0;
  // The wait cursor while long work runs on the user-interface thread.
  virtual void setBusy(bool busy) = 0;
  virtual void setTitle(const std::string& title) = 0;
  // Shows or hides the crop and brightness bars (and gives the picture view
  // the focus when both are hidden).
  virtual void showBars(bool cropBar, bool brightnessBar) = 0;
  // A new picture was decoded: with resetView the view chooses its scale,
  // takes the MCU size and scrolls to the origin; without it the view only
  // shows the new pixels.
  virtual void pictureChanged(bool resetView) = 0;
  // The view's interactive state (selected line, drags, timer) is dropped.
  virtual void modeLeft() = 0;
  // Crop mode begins: the view starts the crop rectangle (remembered, from
  // the bar's ratio, from the settings, or from the visible area).
  virtual void startCrop() = 0;
  // Paste or date placement begins with the frame state's placement.
  virtual void startPlacement() = 0;
  virtual void redraw(bool erase) = 0;
  // The thumbnail list's loading stops before a decode and resumes after it.
  virtual void stopThumbnails() {}
  virtual void resumeThumbnails() {}
};

}  // namespace fnw::shell
