// The brightness bar: the slider's set-up for the open picture, the value it
// shows and its label. The widget feeds scroll notifications in and runs the
// brightness pass when a movement ends.
#pragma once

#include <string>
#include <string_view>

#include "ops/colour_ops.h"
#include "ops/document.h"

namespace fnw::shell {

struct SliderSetup {
  int minimum = 0;
  int maximum = 0;
  int pageStep = kBrightnessPageSize;
  int singleStep = kBrightnessLineSize;
  int position = 0;  // no tick marks either
  bool operator==(const SliderSetup&) const = default;
};

class BrightnessBarModel {
 public:
  // The label before the first value is shown.
  static constexpr std::string_view kInitialLabel = "明度";

  // The slider for a range of levels: the picture's range, widened where it
  // must so that 0 (the picture as it was) can always be chosen.
  static SliderSetup sliderFor(BrightnessRange range);
  // The brightness command: the slider for the document's luma DC extremes
  // ((-2000 - min) / 8 .. (2000 - max) / 8), value 0 with its label. A
  // document without a picture gets 0..0.
  SliderSetup Begin(const Document& doc);

  // Shows `n` as the value and in the label.
  void SetValue(int n);

  // A scroll notification of the slider at `position` (held inside the
  // range). Returns true when it ends a movement (mouse or key released):
  // then the widget runs the brightness pass with value().
  bool Scroll(int position, bool endsMovement);

  int value() const { return value_; }
  const std::string& label() const { return label_; }
  const SliderSetup& slider() const { return slider_; }

 private:
  SliderSetup slider_;
  int value_ = 0;
  std::string label_{kInitialLabel};
};

}  // namespace fnw::shell
