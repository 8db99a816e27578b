#include "shell/core/brightness_bar_model.h"

#include <algorithm>

namespace fnw::shell {

// A picture whose DC values already lie beyond the ±2000 the shift aims to
// keep would get a range without 0 (say 5..40), leaving no way back to the
// unchanged picture; the range is widened to reach 0 then.
SliderSetup BrightnessBarModel::sliderFor(BrightnessRange range) {
  SliderSetup s;
  s.minimum = std::min(range.minimum, 0);
  s.maximum = std::max(range.maximum, 0);
  return s;
}

SliderSetup BrightnessBarModel::Begin(const Document& doc) {
  slider_ = doc.hasPicture() ? sliderFor(brightnessRange(doc)) : SliderSetup{};
  SetValue(0);
  return slider_;
}

void BrightnessBarModel::SetValue(int n) {
  value_ = n;
  label_ = brightnessLabel(n);
}

bool BrightnessBarModel::Scroll(int position, bool endsMovement) {
  SetValue(std::clamp(position, slider_.minimum, slider_.maximum));
  return endsMovement;
}

}  // namespace fnw::shell
