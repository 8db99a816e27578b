#include "ops/rotate_preview.h"

#include <cstring>

#include "ops/colour_ops.h"

namespace fnw {

namespace {

// Rows are addressed as stored (bottom-up): stored row 0 is the picture's
// bottom row, as the walk of the codes is defined.
const uint8_t* storedRow(const PixelImage& img, int r) {
  return img.bytes.data() + static_cast<std::size_t>(r) * img.stride();
}
uint8_t* storedRow(PixelImage& img, int r) {
  return img.bytes.data() + static_cast<std::size_t>(r) * img.stride();
}

}  // namespace

PixelImage walkPreview(const PixelImage& src, OrientationCode code, int mcuWidth, int mcuHeight) {
  using namespace orientation;
  PixelImage out;
  if (src.empty()) return out;
  const EdgeRemainders cut = edgeRemainders(code, src.width, src.height, mcuWidth, mcuHeight);
  const int keptW = src.width - cut.right;
  const int keptH = src.height - cut.bottom;
  if (keptW <= 0 || keptH <= 0) return out;

  if (code & (kRowsForward | kRowsBackward)) {
    if (!out.allocate(keptW, keptH)) return PixelImage{};
    for (int j = 0; j < keptH; ++j) {
      // Forward from stored row 0; backward from the last stored row (the
      // top), which leaves out the bottom remainder at the other end.
      const int sr = (code & kRowsForward) ? j : src.height - 1 - j;
      const uint8_t* s = storedRow(src, sr);
      uint8_t* d = storedRow(out, j);
      if (code & kPixelsBackward) {
        for (int i = 0; i < keptW; ++i) std::memcpy(d + 3 * i, s + 3 * (keptW - 1 - i), 3);
      } else {
        std::memcpy(d, s, static_cast<std::size_t>(keptW) * 3);
      }
    }
    return out;
  }
  // Transposed: each stored destination row is one source column.
  if (!out.allocate(keptH, keptW)) return PixelImage{};
  for (int j = 0; j < keptW; ++j) {
    const int sc = (code & kColumnsFromRight) ? keptW - 1 - j : j;
    uint8_t* d = storedRow(out, j);
    for (int i = 0; i < keptH; ++i) {
      const int sr = (code & kSourceRowsFromTop) ? src.height - 1 - i : cut.bottom + i;
      std::memcpy(d + 3 * i, storedRow(src, sr) + 3 * sc, 3);
    }
  }
  return out;
}

PixelImage shrinkToBox(const PixelImage& img, int boxWidth, int boxHeight) {
  if (img.empty() || boxWidth <= 0 || boxHeight <= 0) return img;
  if (img.width <= boxWidth && img.height <= boxHeight) return img;
  // The larger of the two ratios decides, so the aspect is kept.
  int w, h;
  if (static_cast<long long>(img.width) * boxHeight >= static_cast<long long>(img.height) * boxWidth) {
    w = boxWidth;
    h = static_cast<int>(static_cast<long long>(img.height) * boxWidth / img.width);
  } else {
    h = boxHeight;
    w = static_cast<int>(static_cast<long long>(img.width) * boxHeight / img.height);
  }
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  PixelImage out;
  if (!out.allocate(w, h)) return PixelImage{};
  // Rows and columns are dropped at an even rate: destination index k takes
  // source index k * size / newSize.
  for (int j = 0; j < h; ++j) {
    const uint8_t* s = storedRow(img, static_cast<int>(static_cast<long long>(j) * img.height / h));
    uint8_t* d = storedRow(out, j);
    for (int i = 0; i < w; ++i) {
      std::memcpy(d + 3 * i, s + 3 * static_cast<int>(static_cast<long long>(i) * img.width / w), 3);
    }
  }
  return out;
}

PixelImage rotatePreview(const PixelImage& source, OrientationCode code, int mcuWidth,
                         int mcuHeight, int boxWidth, int boxHeight, ColourFlags colour,
                         int tintCb, int tintCr) {
  PixelImage p = shrinkToBox(walkPreview(source, code, mcuWidth, mcuHeight), boxWidth, boxHeight);
  applyPreviewColours(p, colour, tintCb, tintCr);
  return p;
}

}  // namespace fnw
