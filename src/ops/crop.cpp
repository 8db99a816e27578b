#include "ops/crop.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "codec/save_driver.h"
#include "ops/crop_geometry.h"
#include "ops/paste_pixels.h"
#include "ops/rgb_to_ycc.h"
#include "res/string_table.h"

namespace fnw {

namespace {

constexpr int kErrNoSize = 18;
constexpr int kErrOutOfMemoryCode = 32;

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int ceilDiv(int64_t a, int64_t b) { return static_cast<int>(a >= 0 ? (a + b - 1) / b : -(-a / b)); }
int roundUp(int a, int step) { return ceilDiv(a, step) * step; }

// Blocks of a component with factors h x v in a frame of width x height,
// padded to whole MCUs as the block arrays of a pass are.
void paddedBlocks(const FrameInfo& frame, const FrameComponent& c, int width, int height,
                  int& wide, int& high) {
  const int wib = ceilDiv(int64_t{width} * c.h, 8 * frame.hmax);
  const int hib = ceilDiv(int64_t{height} * c.v, 8 * frame.vmax);
  if (frame.componentCount() == 1) {
    wide = wib;
    high = hib;
  } else {
    wide = ceilDiv(wib, c.h) * c.h;
    high = ceilDiv(hib, c.v) * c.v;
  }
}

// First block column (or row) of a component holding picture pixel `pixel`
// onward, for a component whose blocks cover 8 * hmax / h pixels.
int blockIndex(int pixel, int factor, int mcuSide) {
  return ceilDiv(int64_t{pixel} * factor, mcuSide);
}

// Pixels of the margin colour beyond the content's cut edge inside the MCUs
// that the edge cuts; every other pixel is the transparent colour.
struct MarginPatch {
  PixelImage image;
  PixelRect at;
};

bool makePatch(int width, int height, int fromColumn, int fromRow, uint32_t marginColour,
               uint32_t transparent, int x, int y, MarginPatch& patch) {
  if (!patch.image.allocate(width, height)) return false;
  const uint8_t margin[3] = {static_cast<uint8_t>(marginColour >> 16),
                             static_cast<uint8_t>(marginColour >> 8),
                             static_cast<uint8_t>(marginColour)};
  const uint8_t clear[3] = {static_cast<uint8_t>(transparent), static_cast<uint8_t>(transparent >> 8),
                            static_cast<uint8_t>(transparent >> 16)};
  for (int r = 0; r < height; ++r) {
    uint8_t* row = patch.image.row(r);
    for (int c = 0; c < width; ++c) {
      const uint8_t* p = (c >= fromColumn || r >= fromRow) ? margin : clear;
      std::memcpy(row + 3 * c, p, 3);
    }
  }
  patch.at = {x, y, x + width, y + height};
  return true;
}

// Paints the margin colour into the MCUs that the content's right and bottom
// edges cut, through the block re-encoding, on the source arrays.
bool paintCutMcus(EncodeJob& destination, TransformSource& source, const TransformRequest& request,
                  const CropPlan& plan, int& errorCode) {
  const int mcuW = 8 * source.frame.hmax;
  const int mcuH = 8 * source.frame.vmax;
  const PixelRect& r = plan.source;
  const int rw = r.width() % mcuW;
  const int rh = r.height() % mcuH;
  const bool right = r.width() < plan.frameWidth && rw != 0;
  const bool bottom = r.height() < plan.frameHeight && rh != 0;
  if (!right && !bottom) return true;

  const uint32_t transparent = request.marginColour == 0 ? 0xFFFFFF : 0x000000;
  std::vector<PixelImage> images;
  std::vector<PixelRect> rects;
  auto add = [&](int w, int h, int fromCol, int fromRow, int x, int y) {
    MarginPatch patch;
    try {
      // A patch that cannot be allocated is left out; the rest still paints.
      if (!makePatch(w, h, fromCol, fromRow, request.marginColour, transparent, x, y, patch)) return;
      images.push_back(std::move(patch.image));
      rects.push_back(patch.at);
    } catch (const std::bad_alloc&) {
    }
  };
  if (right) add(mcuW, roundUp(r.height(), mcuH), rw, INT32_MAX, r.right - rw, r.top);
  if (bottom) add(roundUp(r.width(), mcuW), mcuH, INT32_MAX, rh, r.left, r.bottom - rh);
  if (right && bottom) add(mcuW, mcuH, rw, rh, r.right - rw, r.bottom - rh);

  // The patches reach into the padding of the last MCU row and column, which
  // the content's blocks carry into the canvas, so the canvas is the arrays'
  // whole padded extent rather than the picture.
  PasteCanvas canvas;
  canvas.width = source.frame.mcusPerRow * mcuW;
  canvas.height = source.frame.mcuRows * mcuH;
  canvas.colour = destination.colourSpace;
  canvas.lumaDc = firstComponentDcRange(source);
  for (std::size_t i = 0; i < destination.components.size() && i < source.planes.size(); ++i) {
    const EncodeComponent& c = destination.components[i];
    PasteCanvas::Plane plane;
    plane.h = source.frame.components[i].h;
    plane.v = source.frame.components[i].v;
    if (c.quantTable >= 0 && c.quantTable < 4) plane.quant = &destination.quant.values[c.quantTable];
    plane.blocks = &source.planes[i];
    canvas.planes.push_back(plane);
  }
  static const PixelImage kNoBackground;
  return pastePixels(canvas, request.background ? *request.background : kNoBackground, images,
                     rects, transparent, errorCode);
}

}  // namespace

CropPlan planCrop(const FrameInfo& frame, const TransformRequest& request) {
  CropPlan plan;
  const int mcuW = 8 * std::max(frame.hmax, 1);
  const int mcuH = 8 * std::max(frame.vmax, 1);
  PixelRect r = request.rectangles.empty() ? PixelRect{0, 0, frame.width, frame.height}
                                           : request.rectangles.front();
  // The start goes down to the grid; the size stays.
  const int64_t width = int64_t{r.right} - r.left;
  const int64_t height = int64_t{r.bottom} - r.top;
  if (width <= 0 || height <= 0) return plan;
  if (r.left % mcuW != 0) {
    r.left = floorDiv(r.left, mcuW) * mcuW;
    plan.moved = true;
  }
  if (r.top % mcuH != 0) {
    r.top = floorDiv(r.top, mcuH) * mcuH;
    plan.moved = true;
  }
  // Only the part inside the picture can be kept; a start before the picture
  // is already on the grid at 0.
  r.right = static_cast<int>(std::min<int64_t>(r.left + width, frame.width));
  r.bottom = static_cast<int>(std::min<int64_t>(r.top + height, frame.height));
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  if (r.right <= r.left || r.bottom <= r.top) return plan;

  plan.frameWidth = r.width();
  plan.frameHeight = r.height();
  if (request.fixedSize) {
    plan.frameWidth = request.fixedWidth;
    plan.frameHeight = request.fixedHeight;
    if (plan.frameWidth <= 0 || plan.frameHeight <= 0) return plan;
    // A canvas smaller than the content keeps its middle; a larger one gets
    // the content in its middle. Both on the MCU grid.
    if (plan.frameWidth < r.width()) {
      r.left += centreOnGrid(r.width(), plan.frameWidth, mcuW).offset;
      r.right = r.left + plan.frameWidth;
    } else if (r.width() < plan.frameWidth) {
      plan.offsetX = centreOnGrid(plan.frameWidth, r.width(), mcuW).offset;
    }
    if (plan.frameHeight < r.height()) {
      r.top += centreOnGrid(r.height(), plan.frameHeight, mcuH).offset;
      r.bottom = r.top + plan.frameHeight;
    } else if (r.height() < plan.frameHeight) {
      plan.offsetY = centreOnGrid(plan.frameHeight, r.height(), mcuH).offset;
    }
  }
  plan.source = r;
  plan.valid = true;
  return plan;
}

void marginDcValues(uint32_t marginColour, ColourType colour, int componentCount, int dc[4]) {
  const uint8_t r = static_cast<uint8_t>(marginColour);
  const uint8_t g = static_cast<uint8_t>(marginColour >> 8);
  const uint8_t b = static_cast<uint8_t>(marginColour >> 16);
  int level[4] = {rgbToY(r, g, b), rgbToCb(r, g, b), rgbToCr(r, g, b), 255};
  if (colour == ColourType::RGB || colour == ColourType::CMYK) {
    level[0] = r;
    level[1] = g;
    level[2] = b;
  }
  for (int i = 0; i < 4; ++i) dc[i] = (level[i] - 128) * 8;
  if (colour == ColourType::YCCK) {
    for (int i = 0; i < 3; ++i) dc[i] = -dc[i];
    dc[3] = 1023;
  }
  (void)componentCount;
}

bool prepareCropDestination(const TransformSource& source, TransformRequest& request,
                            int& errorCode) {
  if (!request.fixedSize) return true;
  if (request.fixedWidth <= 0 || request.fixedHeight <= 0) return errorCode = kErrNoSize, false;
  FrameInfo canvas = source.frame;
  canvas.width = request.fixedWidth;
  canvas.height = request.fixedHeight;
  const std::size_t count = std::min<std::size_t>(source.frame.components.size(), request.workspace.size());
  for (std::size_t i = 0; i < count; ++i) {
    int wide = 0, high = 0;
    paddedBlocks(canvas, source.frame.components[i], canvas.width, canvas.height, wide, high);
    try {
      if (!request.workspace[i].allocate(wide, high)) return errorCode = kErrOutOfMemoryCode, false;
    } catch (const std::bad_alloc&) {
      return errorCode = kErrOutOfMemoryCode, false;
    }
  }
  request.usesWorkspace = true;
  return true;
}

bool adjustCropDestination(EncodeJob& destination, const TransformSource& source,
                           const TransformRequest& request, int& errorCode) {
  const CropPlan plan = planCrop(source.frame, request);
  if (!plan.valid) return errorCode = kErrNoSize, false;
  destination.width = plan.frameWidth;
  destination.height = plan.frameHeight;
  return true;
}

bool cropWrite(EncodeJob& destination, TransformSource& source, TransformRequest& request,
               MessageSink& sink, int& errorCode) {
  const CropPlan plan = planCrop(source.frame, request);
  if (!plan.valid) return errorCode = kErrNoSize, false;
  if (plan.moved) sink.report(msg::kCropMoved);
  const std::size_t count = source.frame.components.size();
  if (source.planes.size() < count) return errorCode = kErrMissingBlocks, false;
  if (request.fixedSize) {
    for (std::size_t i = 0; i < count; ++i) {
      if (i >= request.workspace.size() || request.workspace[i].coef.empty())
        return errorCode = kErrMissingBlocks, false;
    }
    if (!paintCutMcus(destination, source, request, plan, errorCode)) return false;
  }

  int dc[4];
  marginDcValues(request.marginColour, destination.colourSpace, static_cast<int>(count), dc);
  const int mcuW = 8 * source.frame.hmax;
  const int mcuH = 8 * source.frame.vmax;
  const PixelRect& r = plan.source;
  for (std::size_t i = 0; i < count; ++i) {
    const FrameComponent& fc = source.frame.components[i];
    BlockArray& from = source.planes[i];
    const int o = blockIndex(r.top, fc.v, mcuH);
    const int u = std::min(blockIndex(r.bottom, fc.v, mcuH), from.blocksHigh);
    const int c0 = blockIndex(r.left, fc.h, mcuW);
    const int c1 = std::min(blockIndex(r.right, fc.h, mcuW), from.blocksWide);
    if (u <= o || c1 <= c0) continue;
    const std::size_t rowBytes = static_cast<std::size_t>(c1 - c0) * 64 * sizeof(int16_t);
    if (!request.fixedSize) {
      // In place: rows move up and left, never past their own source, so a
      // forward walk with memmove is safe.
      for (int k = 0; k < u - o; ++k) std::memmove(from.block(k, 0), from.block(o + k, c0), rowBytes);
      continue;
    }
    BlockArray& to = request.workspace[i];
    int16_t flat = 0;
    if (i < destination.components.size()) {
      const int t = destination.components[i].quantTable;
      const int step = (t >= 0 && t < 4 && destination.quant.values[t][0] != 0)
                           ? destination.quant.values[t][0]
                           : 1;
      flat = static_cast<int16_t>(dc[std::min<std::size_t>(i, 3)] / step);
    }
    for (std::size_t b = 0; b < to.coef.size(); b += 64) {
      std::fill(to.coef.begin() + b, to.coef.begin() + b + 64, int16_t{0});
      to.coef[b] = flat;
    }
    const int row0 = blockIndex(plan.offsetY, fc.v, mcuH);
    const int col0 = blockIndex(plan.offsetX, fc.h, mcuW);
    const int rows = std::min(u - o, to.blocksHigh - row0);
    const int cols = std::min(c1 - c0, to.blocksWide - col0);
    if (rows <= 0 || cols <= 0) continue;
    for (int k = 0; k < rows; ++k) {
      std::memcpy(to.block(row0 + k, col0), from.block(o + k, c0),
                  static_cast<std::size_t>(cols) * 64 * sizeof(int16_t));
    }
  }
  return true;
}

}  // namespace fnw
