/*
 * Moves the batch dialog's choices to and from the settings. optionBits packs the flags,
 * orientation and ratio index into the one `Option` integer, and applyOptionBits unpacks it.
 * choicesFromSettings builds on applyOptionBits, then applies its conflict rules; storeChoices
 * writes the choices back. fieldValue turns crop texts into numbers for the history lists that
 * pushCropHistory keeps.
 */
#include "batch/batch_choices.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fnw::batch {

uint32_t optionBits(const BatchChoices& c) {
  // The orientation fills the low three bits, so a value above 7 keeps only those bits; 9 is
  // stored as 1.
  uint32_t bits = static_cast<uint32_t>(c.orientation) & option::kOrientationMask;
  auto set = [&bits](bool on, uint32_t bit) {
    if (on) bits |= bit;
  };
  set(c.invert, option::kInvert);
  set(c.grey, option::kGrey);
  set(c.tint, option::kTint);
  set(c.progressive, option::kProgressive);
  set(c.optimise, option::kOptimise);
  set(c.restart, option::kRestart);
  set(c.keepExif, option::kKeepExif);
  set(c.keepComment, option::kKeepComment);
  set(c.keepOther, option::kKeepOther);
  set(c.date, option::kDate);
  set(c.crop, option::kCrop);
  set(c.cutOff, option::kCutOff);
  set(c.blockUnit, option::kBlockUnit);
  set(c.autoRotate, option::kAutoRotate);
  set(c.fromThumbnailList, option::kFromThumbnailList);
  set(c.holeFilling, option::kHoleFilling);
  // The ratio index takes bits 20 to 23; index 3 becomes 0x300000.
  bits |= (static_cast<uint32_t>(c.ratioIndex) << option::kRatioShift) & option::kRatioMask;
  return bits;
}

void applyOptionBits(uint32_t bits, BatchChoices& c) {
  c.orientation = static_cast<int>(bits & option::kOrientationMask);
  c.invert = bits & option::kInvert;
  c.grey = bits & option::kGrey;
  c.tint = bits & option::kTint;
  c.progressive = bits & option::kProgressive;
  c.optimise = bits & option::kOptimise;
  c.restart = bits & option::kRestart;
  c.keepExif = bits & option::kKeepExif;
  c.keepComment = bits & option::kKeepComment;
  c.keepOther = bits & option::kKeepOther;
  c.date = bits & option::kDate;
  c.crop = bits & option::kCrop;
  c.cutOff = bits & option::kCutOff;
  c.blockUnit = bits & option::kBlockUnit;
  c.autoRotate = bits & option::kAutoRotate;
  c.fromThumbnailList = bits & option::kFromThumbnailList;
  c.holeFilling = bits & option::kHoleFilling;
  const uint32_t ratio = (bits & option::kRatioMask) >> option::kRatioShift;
  // A stored ratio above kOtherRatio, such as 12, reads back as index 0.
  c.ratioIndex = ratio > static_cast<uint32_t>(kOtherRatio) ? 0 : static_cast<int>(ratio);
}

BatchChoices choicesFromSettings(const settings::Settings& s) {
  BatchChoices c;
  applyOptionBits(static_cast<uint32_t>(s.Batch.Option), c);
  c.tintCb = s.MCCb;
  c.tintCr = s.MCCr;
  // This reads fromThumbnailList, which applyOptionBits set just above, so the bits must be
  // applied first.
  c.inputFolder = c.fromThumbnailList ? s.DirTree : s.Batch.SrcDir;
  c.outputFolder = s.Batch.DstDir;
  c.suffix = s.Batch.Suffix;
  if (c.grey) c.tint = false;
  if (c.crop) c.cutOff = false;
  std::error_code ec;
  // With the error_code overload, a path that cannot be checked counts as missing instead of
  // throwing, and filling is then switched off.
  if (!s.HoleList.empty() && std::filesystem::exists(s.HoleList, ec)) c.holeListPath = s.HoleList;
  if (c.holeListPath.empty()) c.holeFilling = false;
  c.cropLeft = std::to_string(s.CropX[0]);
  c.cropTop = std::to_string(s.CropY[0]);
  c.cropWidth = std::to_string(s.CropW[0]);
  c.cropHeight = std::to_string(s.CropH[0]);
  c.fixedSize = s.FixSize != 0;
  c.fixedWidth = s.FixedWidth;
  c.fixedHeight = s.FixedHeight;
  c.marginColour = s.MgnColor;
  return c;
}

void storeChoices(const BatchChoices& c, settings::Settings& s) {
  s.MCCb = c.tintCb;
  s.MCCr = c.tintCr;
  s.Batch.SrcDir = c.inputFolder;
  s.Batch.DstDir = c.outputFolder;
  s.Batch.Suffix = c.suffix;
  s.Batch.Option = static_cast<int>(optionBits(c));
  s.MgnColor = c.marginColour;
  s.FixSize = c.fixedSize ? 1 : 0;
  s.FixedWidth = c.fixedWidth;
  s.FixedHeight = c.fixedHeight;
  s.HoleList = c.holeListPath;
}

int fieldValue(const std::string& text) {
  // strtol skips leading blanks and stops at the first non-digit, so "12px" gives 12 and "abc"
  // gives 0. The clamp keeps the result within int, mapping the most negative long values to
  // -2147483647.
  const long v = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp(v, -2147483647L, 2147483647L));
}

namespace {

void pushFront(settings::ValueList& list, int value) {
  // The list must not be empty. Only the first copy of a value is found, so a repeated value is
  // moved from its first place.
  auto it = std::find(list.begin(), list.end(), value);
  if (it == list.end()) it = list.end() - 1;  // a new value pushes the fifth out
  // For a value found at index 2, entries 0 and 1 shift to 1 and 2, and the value lands at 0.
  std::move_backward(list.begin(), it, it + 1);
  list[0] = value;
}

}  // namespace

void pushCropHistory(const BatchChoices& c, settings::Settings& s) {
  pushFront(s.CropX, fieldValue(c.cropLeft));
  pushFront(s.CropY, fieldValue(c.cropTop));
  pushFront(s.CropW, fieldValue(c.cropWidth));
  pushFront(s.CropH, fieldValue(c.cropHeight));
}

}  // namespace fnw::batch
