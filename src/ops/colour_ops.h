// Colour edits done on the coefficients: invert, grey, single-colour tint and
// the luma DC shift of the brightness bar, and what they change in the
// destination's layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/frame_writer.h"
#include "codec/open_image.h"
#include "codec/save_request.h"
#include "codec/transform_request.h"

namespace fnw {

// Brightness arguments that are commands rather than shifts.
inline constexpr int kBrightnessBegin = 0x10000;
inline constexpr int kBrightnessCancel = 0x20000;

// Grey or tint asked of a colour space that does not allow it.
inline constexpr int kErrColourNotAllowed = 15;

// What a brightness "begin" keeps: the DC coefficient of every block of the
// first component (padded array, row-major) and that component's DC step.
// Shifts and the cancel work from this copy, never from the current values,
// so any number of shifts can be undone exactly.
struct BrightnessState {
  std::vector<int16_t> savedDc;
  uint16_t savedStep = 0;
  // The DC values of the other components that share the first component's
  // table, by component: the cancel puts them back as they were rather than
  // scaling them back, which a step of 0 (a damaged table) could not undo.
  std::vector<std::vector<int16_t>> savedSharingDc;
  bool saved = false;
  void clear() { *this = BrightnessState{}; }
};

// The brightness slider: from (-2000 - min) / 8 to (2000 - max) / 8 of the
// dequantised luma DC extremes, so that no shifted DC leaves -2000..2000.
struct BrightnessRange {
  int minimum = 0;
  int maximum = 0;
  bool contains(int value) const { return value >= minimum && value <= maximum; }
};
BrightnessRange brightnessSliderRange(const DcRange& dc);
inline constexpr int kBrightnessPageSize = 16;
inline constexpr int kBrightnessLineSize = 1;
// "明度： %d", with a plus sign above 0.
std::string brightnessLabel(int value);

// The rotate/colour dialog offers single colour for greyscale, YCbCr and YCCK
// pictures; the brightness command exists for greyscale and YCbCr ones.
bool singleColourOffered(ColourType colour);
bool brightnessOffered(ColourType colour);

// Components of the destination for the colour flags (before the pass reads
// the coefficients), and whether the invert flag must be toggled because a
// YCCK picture stores its first component inverted.
int colourOutputComponents(ColourFlags flags, ColourType colour, int sourceComponents,
                           bool& toggleInvert);

// The destination layout for grey and tint (error 15 for colour spaces that
// allow neither). `planes` are the block arrays the destination components
// read so far; the function keeps the ones the new layout keeps.
bool adjustColourLayout(EncodeJob& destination, ColourFlags flags, int& errorCode);

// Gives every quantisation table the destination uses but the source never
// defined all ones, so that nothing earlier leaks into the output.
void defineMissingTables(EncodeJob& destination);

// The coefficient steps, in the order the dispatcher runs them.
bool applyBrightness(EncodeJob& destination, TransformSource& source, int argument,
                     BrightnessState* state, int& errorCode);
bool applyInvert(TransformSource& source, int& errorCode);
bool applyTint(EncodeJob& destination, TransformSource& source, int tintCb, int tintCr,
               int& errorCode);

// The colour options applied to the dialog's preview (24-bit BGR pixels):
// invert as the complement of every byte, then grey or tint.
void applyPreviewColours(PixelImage& image, ColourFlags flags, int tintCb, int tintCr);

}  // namespace fnw
