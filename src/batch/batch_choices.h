// The batch job's choices: what the batch dialog shows and the run applies,
// their storage in the settings (the "Batch" keys and the shared ones), and
// the option bits of the `Option` key.
#pragma once

#include <cstdint>
#include <string>

#include "settings/settings.h"

namespace fnw::batch {

// Bits of the `Option` key.
namespace option {
inline constexpr uint32_t kOrientationMask = 0x7;  // orientation choice 0..7
inline constexpr uint32_t kInvert = 0x8;
inline constexpr uint32_t kGrey = 0x10;
inline constexpr uint32_t kTint = 0x20;
inline constexpr uint32_t kProgressive = 0x40;
inline constexpr uint32_t kOptimise = 0x80;
inline constexpr uint32_t kRestart = 0x100;
inline constexpr uint32_t kKeepExif = 0x200;
inline constexpr uint32_t kKeepComment = 0x400;
inline constexpr uint32_t kKeepOther = 0x800;
inline constexpr uint32_t kDate = 0x1000;
inline constexpr uint32_t kCrop = 0x2000;
inline constexpr uint32_t kCutOff = 0x4000;
inline constexpr uint32_t kBlockUnit = 0x8000;
inline constexpr uint32_t kAutoRotate = 0x10000;
inline constexpr uint32_t kFromThumbnailList = 0x20000;
inline constexpr uint32_t kHoleFilling = 0x40000;
inline constexpr int kRatioShift = 20;
inline constexpr uint32_t kRatioMask = 0xF00000;  // a value with bit 23 set reads as 0
inline constexpr uint32_t kDefault = 3584;         // keep Exif, comment and other markers
}  // namespace option

// Index of "その他" in the ratio list: the ratio is the width and height texts.
inline constexpr int kOtherRatio = 7;

struct BatchChoices {
  int orientation = 0;  // 0 unchanged, 1 90°, 2 180°, 3 270°, 4 mirror l-r, 5 transverse, 6 mirror t-b, 7 transpose
  bool invert = false;
  bool grey = false;
  bool tint = false;
  int tintCb = 0;
  int tintCr = 0;
  bool progressive = false;
  bool optimise = false;
  bool restart = false;
  bool keepExif = true;
  bool keepComment = true;
  bool keepOther = true;
  // The ICC profile even without the other segments; the command line's
  // --keep icc, not stored in the settings.
  bool keepIcc = false;
  bool crop = false;
  bool cutOff = false;
  bool blockUnit = false;
  // The crop fields as typed (text that is not a number counts as 0).
  std::string cropLeft = "0";
  std::string cropTop = "0";
  std::string cropWidth = "320";
  std::string cropHeight = "240";
  int ratioIndex = 0;
  bool autoRotate = false;
  bool date = false;
  bool fixedSize = false;
  int fixedWidth = 1024;
  int fixedHeight = 768;
  uint32_t marginColour = 0xFFFFFF;
  bool holeFilling = false;
  std::string holeListPath;
  bool fromThumbnailList = false;
  std::string inputFolder;
  std::string outputFolder;
  std::string suffix;
};

uint32_t optionBits(const BatchChoices& c);
// Sets the choices that the bits hold; the others stay.
void applyOptionBits(uint32_t bits, BatchChoices& c);

// The choices as the dialog opens with them: the option bits, the tint, the
// folders (the thumbnail list's folder when it is the input), the suffix,
// the first entry of each crop history, fixed size and margin, and the hole
// list when its file exists. Grey wins over tint and crop over cut-off.
BatchChoices choicesFromSettings(const settings::Settings& s);

// The choices back into the settings when the dialog closes after a run.
void storeChoices(const BatchChoices& c, settings::Settings& s);

// The crop fields' histories after a run was started: each entered value
// moves to the front of its list; a new one pushes the fifth out.
void pushCropHistory(const BatchChoices& c, settings::Settings& s);

// A crop field's text as a number: leading blanks, a sign and digits; text
// that is not a number gives 0.
int fieldValue(const std::string& text);

}  // namespace fnw::batch
