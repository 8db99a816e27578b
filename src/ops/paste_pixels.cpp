#include "ops/paste_pixels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "codec/idct.h"
#include "codec/save_driver.h"
#include "ops/forward_dct.h"
#include "ops/rgb_to_ycc.h"

namespace fnw {

namespace {

// Largest block area in pixels: a factor of 1 against a largest factor of 4
// makes a block 32 pixels wide or high.
constexpr int kMaxBlockSide = 32;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// The sample of one component for an averaged pixel, by the destination's
// colour space. RGB and CMYK streams carry the colours themselves in their
// first three components, so the pixels go in unconverted; YCCK is stored
// inverted, as the display decode reads it back.
uint8_t componentSample(ColourType colour, int component, Rgb p) {
  switch (colour) {
    case ColourType::RGB:
    case ColourType::CMYK:
      return component == 0 ? p.r : component == 1 ? p.g : component == 2 ? p.b : 255;
    case ColourType::YCCK:
      if (component == 3) return 255;
      [[fallthrough]];
    case ColourType::Grey:
    case ColourType::YCbCr:
    case ColourType::Unrecognised: {
      uint8_t v = 128;
      if (component == 0) v = rgbToY(p.r, p.g, p.b);
      if (component == 1) v = rgbToCb(p.r, p.g, p.b);
      if (component == 2) v = rgbToCr(p.r, p.g, p.b);
      return colour == ColourType::YCCK ? static_cast<uint8_t>(255 - v) : v;
    }
  }
  return 128;
}

bool imageUsable(const PixelImage& image) {
  return image.width > 0 && image.height > 0 &&
         image.bytes.size() >= image.stride() * static_cast<std::size_t>(image.height);
}

// The background pixel nearest to (x, y).
Rgb backgroundPixel(const PixelImage& bg, int x, int y) {
  x = std::clamp(x, 0, bg.width - 1);
  y = std::clamp(y, 0, bg.height - 1);
  const uint8_t* p = bg.row(y) + 3 * static_cast<std::size_t>(x);
  return {p[2], p[1], p[0]};
}

// Keeps a new luma DC within 2047 of the decoder's extremes so that the DC
// differences of the rewritten stream stay codable. The extremes are in
// dequantised units and the DC is quantised; they are compared as they
// stand, so the guard bites only where the step is 1 or the picture's own DC
// values lie far out of range.
int16_t guardLumaDc(int16_t dc, const DcRange& range) {
  const int64_t value = dc;
  const int64_t low = range.minimum, high = range.maximum;
  if (value < low && high - value >= 2048) return static_cast<int16_t>(high - 2047);
  if (value > high && value - low >= 2048) return static_cast<int16_t>(low + 2047);
  return dc;
}

struct Clip {
  int left, top, right, bottom;  // inside the canvas
};

class BlockPainter {
 public:
  BlockPainter(PasteCanvas& canvas, const PixelImage& background)
      : canvas_(canvas), background_(background) {
    for (const PasteCanvas::Plane& p : canvas.planes) {
      hmax_ = std::max(hmax_, p.h);
      vmax_ = std::max(vmax_, p.v);
    }
    // The decoded picture must be the one of these arrays: as large as the
    // canvas, or short of it by less than an MCU (a canvas that takes in the
    // padding of the last MCUs). Any other picture is stale.
    const int dw = canvas.width - background.width;
    const int dh = canvas.height - background.height;
    backgroundUsable_ = imageUsable(background) && dw >= 0 && dw < mcuWidth() && dh >= 0 &&
                        dh < mcuHeight();
  }

  int mcuWidth() const { return 8 * hmax_; }
  int mcuHeight() const { return 8 * vmax_; }

  // Rebuilds the block at (blockRow, blockCol) of plane `index` when the image
  // gives it at least one pixel.
  void paintBlock(int index, int blockRow, int blockCol, const PixelImage& image, int x, int y,
                  const Clip& clip, uint32_t transparent) {
    PasteCanvas::Plane& plane = canvas_.planes[index];
    BlockArray& blocks = *plane.blocks;
    if (blockRow >= blocks.blocksHigh || blockCol >= blocks.blocksWide) return;
    const int bw = std::clamp(mcuWidth() / plane.h, 8, kMaxBlockSide);
    const int bh = std::clamp(mcuHeight() / plane.v, 8, kMaxBlockSide);
    const int px0 = blockCol * bw;
    const int py0 = blockRow * bh;

    std::array<uint8_t, 64> samples{};
    const bool changed = backgroundUsable_
                             ? samplesOverBackground(index, px0, py0, bw, bh, image, x, y, clip,
                                                     transparent, samples)
                             : samplesOverBlock(index, blockRow, blockCol, bw, bh, image, x, y,
                                                clip, transparent, samples);
    if (!changed) return;
    std::array<int32_t, 64> transformed{};
    forwardDct(samples.data(), transformed.data());
    int16_t* out = blocks.block(blockRow, blockCol);
    quantiseBlock(transformed.data(), *plane.quant, out);
    if (index == 0) out[0] = guardLumaDc(out[0], canvas_.lumaDc);
    if (canvas_.rebuilt != nullptr) {
      canvas_.rebuilt->mark(static_cast<std::size_t>(index), blockRow, blockCol, blocks.blocksWide,
                            blocks.blocksHigh);
    }
  }

 private:
  // The image pixel over picture pixel (px, py), when it is opaque.
  static bool opaquePixel(const PixelImage& image, int x, int y, const Clip& clip,
                          uint32_t transparent, int px, int py, Rgb& pixel) {
    if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) return false;
    const uint8_t* s = image.row(py - y) + 3 * static_cast<std::size_t>(px - x);
    const uint32_t colour = (uint32_t{s[2]} << 16) | (uint32_t{s[1]} << 8) | s[0];
    if (colour == transparent) return false;
    pixel = {s[2], s[1], s[0]};
    return true;
  }

  // The block's pixels are the background with the image's opaque pixels on
  // top; each sample averages the bw/8 x bh/8 pixels it covers per colour and
  // is then converted.
  bool samplesOverBackground(int index, int px0, int py0, int bw, int bh, const PixelImage& image,
                             int x, int y, const Clip& clip, uint32_t transparent,
                             std::array<uint8_t, 64>& samples) {
    bool changed = false;
    for (int j = 0; j < bh; ++j) {
      for (int i = 0; i < bw; ++i) {
        const int px = px0 + i, py = py0 + j;
        Rgb pixel = backgroundPixel(background_, px, py);
        if (opaquePixel(image, x, y, clip, transparent, px, py, pixel)) changed = true;
        work_[j * kMaxBlockSide + i] = pixel;
      }
    }
    if (!changed) return false;
    const int sx = bw / 8, sy = bh / 8, n = sx * sy;
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        int sr = 0, sg = 0, sb = 0;
        for (int j = 0; j < sy; ++j) {
          for (int i = 0; i < sx; ++i) {
            const Rgb& p = work_[(r * sy + j) * kMaxBlockSide + c * sx + i];
            sr += p.r;
            sg += p.g;
            sb += p.b;
          }
        }
        const Rgb mean{static_cast<uint8_t>(sr / n), static_cast<uint8_t>(sg / n),
                       static_cast<uint8_t>(sb / n)};
        samples[8 * r + c] = componentSample(canvas_.colour, index, mean);
      }
    }
    return true;
  }

  // Without a decoded picture the block's own samples are the background: a
  // sample whose pixels are all transparent keeps its decoded value, the
  // others average the image's component values with the decoded value for
  // the pixels the image leaves clear.
  bool samplesOverBlock(int index, int blockRow, int blockCol, int bw, int bh,
                        const PixelImage& image, int x, int y, const Clip& clip,
                        uint32_t transparent, std::array<uint8_t, 64>& samples) {
    const PasteCanvas::Plane& plane = canvas_.planes[index];
    inverseDct(plane.blocks->block(blockRow, blockCol), plane.quant->data(), samples.data(), 8);
    const int sx = bw / 8, sy = bh / 8, n = sx * sy;
    const int px0 = blockCol * bw, py0 = blockRow * bh;
    bool changed = false;
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        int sum = 0;
        bool any = false;
        for (int j = 0; j < sy; ++j) {
          for (int i = 0; i < sx; ++i) {
            Rgb p;
            if (opaquePixel(image, x, y, clip, transparent, px0 + c * sx + i, py0 + r * sy + j, p)) {
              sum += componentSample(canvas_.colour, index, p);
              any = true;
            } else {
              sum += samples[8 * r + c];
            }
          }
        }
        if (!any) continue;
        samples[8 * r + c] = static_cast<uint8_t>(sum / n);
        changed = true;
      }
    }
    return changed;
  }

  PasteCanvas& canvas_;
  const PixelImage& background_;
  bool backgroundUsable_ = false;
  int hmax_ = 1;
  int vmax_ = 1;
  std::array<Rgb, kMaxBlockSide * kMaxBlockSide> work_{};
};

}  // namespace

PasteCanvas pasteCanvasOf(const EncodeJob& destination, TransformSource& source,
                          TransformRequest& request) {
  PasteCanvas canvas;
  canvas.width = destination.width;
  canvas.height = destination.height;
  canvas.colour = destination.colourSpace;
  canvas.lumaDc = firstComponentDcRange(source);
  for (std::size_t i = 0; i < destination.components.size(); ++i) {
    const EncodeComponent& c = destination.components[i];
    PasteCanvas::Plane plane;
    plane.h = c.h;
    plane.v = c.v;
    if (c.quantTable >= 0 && c.quantTable < 4) plane.quant = &destination.quant.values[c.quantTable];
    if (request.usesWorkspace) {
      if (i < request.workspace.size() && !request.workspace[i].coef.empty())
        plane.blocks = &request.workspace[i];
    } else if (i < source.planes.size()) {
      plane.blocks = &source.planes[i];
    }
    canvas.planes.push_back(plane);
  }
  return canvas;
}

bool pastePixels(PasteCanvas& canvas, const PixelImage& background,
                 const std::vector<PixelImage>& images, const std::vector<PixelRect>& rectangles,
                 uint32_t transparentColour, int& errorCode) {
  for (const PasteCanvas::Plane& p : canvas.planes) {
    if (p.blocks == nullptr || p.quant == nullptr) return errorCode = kErrMissingBlocks, false;
  }
  if (canvas.planes.empty()) return true;
  BlockPainter painter(canvas, background);
  const int mcuW = painter.mcuWidth();
  const int mcuH = painter.mcuHeight();
  const std::size_t count = std::min(images.size(), rectangles.size());
  for (std::size_t k = 0; k < count; ++k) {
    const PixelImage& image = images[k];
    if (!imageUsable(image)) continue;
    const int x = rectangles[k].left;
    const int y = rectangles[k].top;
    const Clip clip{
        std::max(x, 0), std::max(y, 0),
        static_cast<int>(std::min<int64_t>(int64_t{x} + image.width, canvas.width)),
        static_cast<int>(std::min<int64_t>(int64_t{y} + image.height, canvas.height))};
    if (clip.right <= clip.left || clip.bottom <= clip.top) continue;
    const int mcuCol0 = clip.left / mcuW, mcuCol1 = (clip.right - 1) / mcuW;
    const int mcuRow0 = clip.top / mcuH, mcuRow1 = (clip.bottom - 1) / mcuH;
    for (std::size_t index = 0; index < canvas.planes.size(); ++index) {
      const PasteCanvas::Plane& plane = canvas.planes[index];
      for (int mr = mcuRow0; mr <= mcuRow1; ++mr) {
        for (int mc = mcuCol0; mc <= mcuCol1; ++mc) {
          for (int by = 0; by < plane.v; ++by) {
            for (int bx = 0; bx < plane.h; ++bx) {
              painter.paintBlock(static_cast<int>(index), mr * plane.v + by, mc * plane.h + bx,
                                 image, x, y, clip, transparentColour);
            }
          }
        }
      }
    }
  }
  return true;
}

bool pasteStep(EncodeJob& destination, TransformSource& source, TransformRequest& request,
               int& errorCode) {
  PasteCanvas canvas = pasteCanvasOf(destination, source, request);
  canvas.rebuilt = request.rebuilt;
  static const std::vector<PixelImage> kNoImages;
  static const PixelImage kNoBackground;
  return pastePixels(canvas, request.background ? *request.background : kNoBackground,
                     request.pixelImages ? *request.pixelImages : kNoImages, request.rectangles,
                     request.transparentColour, errorCode);
}

}  // namespace fnw
