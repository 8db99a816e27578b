/*
 * Moves the settings record into the dialog's list indices, check boxes and text fields, and back
 * again. The constructor maps each stored value onto its list, sending unknown values to entry 0,
 * and places a date colour that is not in the list into the custom slot. copyBack runs check()
 * first and writes nothing on failure. It then turns the indices back into stored values and
 * recomputes the contrast colour from the new background.
 */
#include "shell/core/settings_dialog_model.h"

#include "shell/core/ranged_number.h"

namespace fnw::shell {
namespace {

// Scales 1, 2, 4 and 8 map to list entries 1..4; anything else, 0 included, shows as 自動.
int scaleIndexOf(int initScale) {
  switch (initScale) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    case 8: return 4;
    default: return 0;
  }
}

// Any index outside 0..count-1 becomes entry 0.
int clampIndex(int value, int count) { return value >= 0 && value < count ? value : 0; }

}  // namespace

SettingsDialogModel::SettingsDialogModel(const settings::Settings& s) {
  SettingsDialogValues& v = values;
  v.initOper = clampIndex(s.InitOper, static_cast<int>(kCommands.size()));
  v.initScale = scaleIndexOf(s.InitScale);
  v.trpPos = clampIndex(s.TrpPos, 4);
  const settings::Colour bg = s.BGColor & 0xFFFFFF;
  // Any colour other than black or grey shows as white; for example, 0x123456 gives 0.
  v.background = bg == 0x000000 ? 1 : bg == 0x808080 ? 2 : 0;
  v.initCrop = s.InitCrop != 0;
  v.showPopup = s.ShowPopup != 0;
  v.autoRotate = s.AutoRotate != 0;
  v.showExtension = s.ShowExtension != 0;

  const uint32_t date = s.DateColor & 0xFFFFFF;
  v.customColour = kDateColours[kCustomColour];
  v.colour = kCustomColour;
  bool listed = false;
  // The search includes the custom slot's starting black, so a stored 0x000000 selects entry 8.
  // For example, 0x00FF00 gives entry 3, while 0x123456 gives entry 8 with customColour set to
  // 0x123456.
  for (int i = 0; i < static_cast<int>(kDateColours.size()); ++i) {
    if (kDateColours[static_cast<std::size_t>(i)] == date) {
      v.colour = i;
      listed = true;
      break;
    }
  }
  if (!listed) v.customColour = date;

  v.size = std::to_string(s.DateSize);
  v.frame = clampIndex(s.DateFrame, static_cast<int>(kFrames.size()));
  frameWidthEnabled_ = s.DateFrmWidth >= 0;
  // A negative pixel edge shows the list at 細 while it is disabled.
  v.frameWidth = frameWidthEnabled_ ? clampIndex(s.DateFrmWidth, 3) : 0;
  // Bit 0 of DateOrigin is the X side and bit 1 is the Y side.
  v.originX = s.DateOrigin & 1;
  v.originY = (s.DateOrigin >> 1) & 1;
  v.offsetX = std::to_string(s.DateOffsetX);
  v.offsetY = std::to_string(s.DateOffsetY);
  v.percent = s.DatePercent != 0;
  v.tall = s.DateTall != 0;
  v.bold = s.DateBold != 0;
  v.resetExifOrient = s.ResetExifOrient != 0;
}

uint32_t SettingsDialogModel::colourAt(int index) const {
  if (index == kCustomColour) return values.customColour & 0xFFFFFF;
  // Other out-of-range indices fall back to entry 0.
  return kDateColours[static_cast<std::size_t>(clampIndex(index, kCustomColour))];
}

void SettingsDialogModel::setCustomColour(uint32_t rgb) {
  values.customColour = rgb & 0xFFFFFF;
  values.colour = kCustomColour;
}

void SettingsDialogModel::resetDate(bool shift) {
  SettingsDialogValues& v = values;
  v.colour = 0;
  v.frame = 0;
  v.frameWidth = 0;
  // A pixel edge set by hand is a setting too: going back to the initial
  // values gives the list back its own thin edge.
  frameWidthEnabled_ = true;
  v.originX = 1;
  v.originY = 1;
  v.tall = false;
  v.bold = false;
  // Shift gives size 1 and offsets 2 in steps; otherwise size 3 and offsets 3 in percent.
  const int size = shift ? 1 : 3;
  const int offset = shift ? 2 : 3;
  v.size = std::to_string(size);
  v.offsetX = std::to_string(offset);
  v.offsetY = std::to_string(offset);
  v.percent = !shift;
}

std::optional<FieldProblem> SettingsDialogModel::check() const {
  // The table refers to the strings in values and lasts only for this call.
  const struct {
    SettingsField field;
    const std::string& text;
    int low, high;
  } fields[] = {
      {SettingsField::Size, values.size, kSizeLow, kSizeHigh},
      {SettingsField::OffsetX, values.offsetX, kOffsetLow, kOffsetHigh},
      {SettingsField::OffsetY, values.offsetY, kOffsetLow, kOffsetHigh},
  };
  for (const auto& f : fields) {
    const RangedNumber n = parseRangedNumber(f.text, f.low, f.high);
    // Fields are tried in the order size, X, Y; the first failure is reported.
    if (!n.value) return FieldProblem{f.field, n.message};
  }
  return std::nullopt;
}

bool SettingsDialogModel::copyBack(settings::Settings& s) const {
  // Because check() passed, each parseRangedNumber below has a value to dereference.
  if (check()) return false;
  const SettingsDialogValues& v = values;
  s.InitOper = v.initOper;
  // This inverts scaleIndexOf: index 3 gives 1 << 2 = 4, and index 0 gives 0.
  s.InitScale = v.initScale == 0 ? 0 : 1 << (v.initScale - 1);
  s.TrpPos = v.trpPos;
  s.BGColor = kBackgroundColours[static_cast<std::size_t>(clampIndex(v.background, 3))];
  s.InitCrop = v.initCrop ? 1 : 0;
  s.ShowPopup = v.showPopup ? 1 : 0;
  s.AutoRotate = v.autoRotate ? 1 : 0;
  s.ShowExtension = v.showExtension ? 1 : 0;
  s.DateColor = dateColour();
  s.DateSize = *parseRangedNumber(v.size, kSizeLow, kSizeHigh).value;
  s.DateFrame = v.frame;
  // When the list is disabled, the stored pixel edge is kept.
  if (frameWidthEnabled_) s.DateFrmWidth = v.frameWidth;
  // This inverts the constructor's split: originY 1 and originX 0 give 2.
  s.DateOrigin = (v.originY << 1) | v.originX;
  s.DateOffsetX = *parseRangedNumber(v.offsetX, kOffsetLow, kOffsetHigh).value;
  s.DateOffsetY = *parseRangedNumber(v.offsetY, kOffsetLow, kOffsetHigh).value;
  s.DatePercent = v.percent ? 1 : 0;
  s.DateTall = v.tall ? 1 : 0;
  s.DateBold = v.bold ? 1 : 0;
  s.ResetExifOrient = v.resetExifOrient ? 1 : 0;
  // This must come after BGColor, since it is derived from the new value.
  s.contrastColour = settings::ContrastColour(s.BGColor);
  return true;
}

}  // namespace fnw::shell
