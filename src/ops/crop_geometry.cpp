/*
 * Works out crop boxes on a picture's MCU grid. A centring helper places a span inside a larger
 * one at an offset that is a multiple of the grid step. The ratio fit uses it to cut the largest
 * centred box of an aspect ratio. The batch helpers check a fixed box against the picture and its
 * start against an 8-pixel grid, and report problems to a MessageSink.
 */
#include "ops/crop_geometry.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "res/string_table.h"

namespace fnw {

namespace {

// A step of 0 or below leaves the value unchanged.
int roundDownTo(int value, int step) { return step > 0 ? value / step * step : value; }

}  // namespace

GridPlacement centreOnGrid(int full, int wanted, int step) {
  if (step <= 0) step = 1;
  GridPlacement p;
  p.size = std::min(wanted, full);
  // The centred offset is rounded to the nearest step: full 100, wanted 60 and step 16 give (20 +
  // 8) / 16 = 1, so offset 16. The next line steps back one unit if rounding would push the end
  // past full.
  p.offset = step * (((full - p.size) / 2 + step / 2) / step);
  if (full < p.size + p.offset) p.offset -= step;
  return p;
}

CropBox FitRatio(const PictureGrid& grid, int ratioW, int ratioH, FitRatioOptions options) {
  const int w = grid.width;
  const int h = grid.height;
  CropBox box{0, 0, w, h};
  if (ratioW <= 0 || ratioH <= 0) return box;  // no ratio to keep
  // A portrait picture swaps the ratio, so 3:2 cuts a 2:3 box.
  if (options.turnForPortrait && w < h) std::swap(ratioW, ratioH);
  // Sides up to 65,500 and ratios of any int: products in 64 bits.
  const int64_t excess = int64_t{w} * ratioH - int64_t{h} * ratioW;
  // A positive excess means the picture is wider than the ratio, so the width shrinks: 1000x600 at
  // 1:1 with 16-pixel MCUs gives width 600 at offset 208.
  if (excess > 0) {
    const int wanted =
        static_cast<int>(std::min<int64_t>((int64_t{h} * ratioW + ratioH / 2) / ratioH, w));
    const GridPlacement p = centreOnGrid(w, wanted, grid.mcuWidth);
    box.width = p.size;
    box.left = p.offset;
  } else if (excess < 0) {
    const int wanted =
        static_cast<int>(std::min<int64_t>((int64_t{w} * ratioH + ratioW / 2) / ratioW, h));
    const GridPlacement p = centreOnGrid(h, wanted, grid.mcuHeight);
    box.height = p.size;
    box.top = p.offset;
  }
  // Sizes are rounded down after centring, so left and top stay where they are.
  if (options.blockUnit) {
    box.width = roundDownTo(box.width, grid.mcuWidth);
    box.height = roundDownTo(box.height, grid.mcuHeight);
  }
  return box;
}

CropBox ratioRect(const PictureGrid& grid, int ratioW, int ratioH, bool autoPortrait,
                  bool blockUnit) {
  return FitRatio(grid, ratioW, ratioH, FitRatioOptions{autoPortrait, blockUnit});
}

std::optional<CropBox> placeBatchCrop(const PictureGrid& grid, int left, int top, int width,
                                      int height, bool blockUnit, MessageSink& log) {
  if (grid.width < width || grid.height < height) {
    log.report(msg::kTooSmall);
    return std::nullopt;
  }
  CropBox box{left, top, width, height};
  // A box reaching past an edge is pulled back to end on it, with one report for each axis moved.
  if (int64_t{left} + width > grid.width) {
    box.left = grid.width - width;
    log.report(msg::kCropMoved);
  }
  if (int64_t{top} + height > grid.height) {
    box.top = grid.height - height;
    log.report(msg::kCropMoved);
  }
  if (blockUnit) {
    box.width = roundDownTo(box.width, grid.mcuWidth);
    box.height = roundDownTo(box.height, grid.mcuHeight);
  }
  return box;
}

int batchCropStartFault(int left, int top) {
  // Left is checked first: 0 means left is off the grid, 1 means top, and -1 means both are
  // multiples of 8.
  if (left % 8 != 0) return 0;
  if (top % 8 != 0) return 1;
  return -1;
}

int checkBatchCropStart(int left, int top, MessageSink& sink) {
  const int field = batchCropStartFault(left, top);
  if (field >= 0) sink.report(msg::kCropStart);
  return field;
}

}  // namespace fnw
