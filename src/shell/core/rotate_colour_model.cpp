/*
 * Holds the rotate/colour dialog's state: the orientation picture, the invert, grey and
 * single-colour flags, and a tint clamped on entry. The constructor takes the flags from the last
 * choice and then applies the choice through setChoice, so a stored value outside 0..7 is dropped.
 * Grey and single colour count only when the picture's colour type allows them. preview() keeps
 * two caches: the walked and shrunk picture, rebuilt only when the choice changes, and its
 * coloured copy, redone only when the flags or the tint change.
 */
#include "shell/core/rotate_colour_model.h"

#include "ops/colour_ops.h"
#include "ops/rotate_preview.h"

namespace fnw::shell {

RotateColourModel::RotateColourModel(const RotateColourSource& source,
                                     const RotateColourChoice& last,
                                     const settings::Settings& settings)
    : source_(source),
      invert_(hasFlag(last.colour, ColourFlags::Invert)),
      grey_(hasFlag(last.colour, ColourFlags::Grey)),
      single_(hasFlag(last.colour, ColourFlags::Tint)),
      tint_{clampTintSetting(settings.MCCb), clampTintSetting(settings.MCCr)} {
  // setChoice ignores an out-of-range value, so the default 0 stays.
  setChoice(last.choice);
  // A kept choice from before these rules (or a hand-made one) may hold both;
  // grey, the plainer, wins.
  if (grey_ && single_) single_ = false;
}

void RotateColourModel::setChoice(int choice) {
  // The check keeps code() in bounds, since code() indexes kOrientationCodes with choice_
  // unchecked; for example, 8 or -1 leaves the previous choice in place.
  if (choice >= 0 && choice < kPictures) choice_ = choice;
}

bool RotateColourModel::colourAllowed() const {
  return source_.colourType == ColourType::Grey || source_.colourType == ColourType::YCbCr ||
         source_.colourType == ColourType::YCCK;
}

void RotateColourModel::setGrey(bool on) {
  // Only switching on can be refused; switching off always goes through.
  if (on && !greyEnabled()) return;
  grey_ = on;
}

void RotateColourModel::setSingle(bool on) {
  if (on && !singleEnabled()) return;
  single_ = on;
}

bool RotateColourModel::beginColourChoice() {
  if (!colourAllowed()) return false;
  // Grey is cleared first, so the two flags never end up on together.
  grey_ = false;
  single_ = true;
  return true;
}

void RotateColourModel::setTint(CbCr tint) {
  tint_ = {clampTintSetting(tint.cb), clampTintSetting(tint.cr)};
}

std::string RotateColourModel::edgeNote() const {
  return fnw::edgeNote(code(), source_.width, source_.height, source_.mcuWidth,
                       source_.mcuHeight);
}

ColourFlags RotateColourModel::flags() const {
  ColourFlags f = ColourFlags::None;
  if (invert()) f = f | ColourFlags::Invert;
  if (grey()) f = f | ColourFlags::Grey;
  if (single()) f = f | ColourFlags::Tint;
  return f;
}

void RotateColourModel::copyBack(settings::Settings& settings) const {
  settings.MCCb = tint_.cb;
  settings.MCCr = tint_.cr;
}

const PixelImage& RotateColourModel::preview() {
  // With no bitmap, shown_ is returned without ever being filled.
  if (!source_.bitmap) return shown_;
  // walkedChoice_ starts at -1, so the first call always walks; clearing shownFor_ forces a
  // recolouring of the new walk.
  if (walkedChoice_ != choice_) {
    walked_ = walkAndShrink(*source_.bitmap, code(), source_.mcuWidth, source_.mcuHeight,
                            kPreviewWidth, kPreviewHeight);
    walkedChoice_ = choice_;
    shownFor_.reset();
  }
  const RotateColourChoice now = result();
  if (!shownFor_ || *shownFor_ != now || !(shownTint_ == tint_)) {
    // Each recolouring starts from a copy of walked_, so colour passes never pile up on one
    // another.
    shown_ = walked_;
    applyPreviewColours(shown_, now.colour, tint_.cb, tint_.cr);
    shownFor_ = now;
    shownTint_ = tint_;
  }
  return shown_;
}

}  // namespace fnw::shell
