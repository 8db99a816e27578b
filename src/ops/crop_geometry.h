// Where a crop lies: centring on the MCU grid, the cut-off to an aspect ratio,
// the batch crop placement and the crop bar's largest rectangle of a ratio.
// Pure arithmetic on picture pixels; no pass runs here.
#pragma once

#include <optional>

#include "codec/message_sink.h"
#include "codec/open_image.h"

namespace fnw {

// The facts of a picture that the crop rules need.
struct PictureGrid {
  int width = 0;
  int height = 0;
  int mcuWidth = 8;   // 8 x the largest horizontal sampling factor
  int mcuHeight = 8;  // 8 x the largest vertical sampling factor

  static PictureGrid of(const OpenImage& image) {
    return {image.width, image.height, image.mcu.mcuWidth, image.mcu.mcuHeight};
  }
};

// A crop as the dialogs and bars show it.
struct CropBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const CropBox&) const = default;
};

struct GridPlacement {
  int size = 0;
  int offset = 0;
  bool operator==(const GridPlacement&) const = default;
};

// Centres `wanted` (cut to `full`) inside `full`, with the offset taken to the
// nearest multiple of `step` and pulled back one step if the span would then
// stick out. A step of 0 or less is treated as 1.
GridPlacement centreOnGrid(int full, int wanted, int step);

// Options of the largest-rectangle routine.
struct FitRatioOptions {
  bool turnForPortrait = false;  // exchange the ratio when the picture is taller than wide
  bool blockUnit = false;        // round width and height down to whole MCUs, keeping the position
};

// The largest rectangle of ratio ratioW : ratioH inside the picture, centred
// on the MCU grid along the axis that is cut. An equal ratio, or a ratio with
// a side of 0 or less, keeps the whole picture.
CropBox FitRatio(const PictureGrid& grid, int ratioW, int ratioH, FitRatioOptions options = {});

// The cut-off rectangle of the batch and of the crop-maximum command.
CropBox ratioRect(const PictureGrid& grid, int ratioW, int ratioH, bool autoPortrait,
                  bool blockUnit);

// The batch crop with a position and size typed in the batch dialog. A
// picture narrower or lower than the size is refused with message 281 in
// `log` (nothing returned). A crop that sticks out is moved back inside, with
// message 282 for each direction moved. With blockUnit the size is then cut
// down to whole MCUs.
std::optional<CropBox> placeBatchCrop(const PictureGrid& grid, int left, int top, int width,
                                      int height, bool blockUnit, MessageSink& log);

// Which start field of the batch dialog to refuse with message 283: 0 for
// the left, 1 for the top, -1 when both are multiples of 8.
int batchCropStartFault(int left, int top);
// The same, with message 283 in `sink` when a field is refused.
int checkBatchCropStart(int left, int top, MessageSink& sink);

// Presets of the cut-off ratio combo; the last entry ("その他") takes the
// ratio from the width and height fields.
struct RatioPreset {
  const char* label;
  int width;
  int height;
};
inline constexpr RatioPreset kRatioPresets[] = {
    {"Ｌサイズ", 1270, 890}, {"ＪＩＳ規格", 1414, 1000}, {"1 : 1", 1000, 1000},
    {"3 : 2", 3000, 2000},   {"4 : 3", 4000, 3000},      {"5 : 4", 5000, 4000},
    {"6 : 5", 6000, 5000},   {"その他", 0, 0},
};

}  // namespace fnw
