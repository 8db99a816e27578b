#include "ops/rotate_preview.h"

#include <cstring>
#include <vector>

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

// What the walk keeps of the source: all but the remainders the code cuts.
struct KeptPart {
  EdgeRemainders cut;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

KeptPart keptPart(const PixelImage& src, OrientationCode code, int mcuWidth, int mcuHeight) {
  KeptPart k;
  if (src.empty()) return k;
  k.cut = edgeRemainders(code, src.width, src.height, mcuWidth, mcuHeight);
  k.width = src.width - k.cut.right;
  k.height = src.height - k.cut.bottom;
  return k;
}

}  // namespace

PixelImage walkPreview(const PixelImage& src, OrientationCode code, int mcuWidth, int mcuHeight) {
  using namespace orientation;
  const KeptPart kept = keptPart(src, code, mcuWidth, mcuHeight);
  if (kept.empty()) return {};
  const int keptW = kept.width, keptH = kept.height;
  PixelImage out;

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
      const int sr = (code & kSourceRowsFromTop) ? src.height - 1 - i : kept.cut.bottom + i;
      std::memcpy(d + 3 * i, storedRow(src, sr) + 3 * sc, 3);
    }
  }
  return out;
}

namespace {

// The size shrinkToBox gives an image of w x h.
void shrunkSize(int w, int h, int boxWidth, int boxHeight, int& outW, int& outH) {
  outW = w;
  outH = h;
  if (boxWidth <= 0 || boxHeight <= 0) return;
  if (w <= boxWidth && h <= boxHeight) return;
  // The larger of the two ratios decides, so the aspect is kept.
  if (static_cast<long long>(w) * boxHeight >= static_cast<long long>(h) * boxWidth) {
    outW = boxWidth;
    outH = static_cast<int>(static_cast<long long>(h) * boxWidth / w);
  } else {
    outH = boxHeight;
    outW = static_cast<int>(static_cast<long long>(w) * boxHeight / h);
  }
  if (outW < 1) outW = 1;
  if (outH < 1) outH = 1;
}

// Index k of `newSize` evenly dropped indices takes index k * size / newSize.
int keptIndex(int k, int size, int newSize) {
  return static_cast<int>(static_cast<long long>(k) * size / newSize);
}

}  // namespace

PixelImage shrinkToBox(const PixelImage& img, int boxWidth, int boxHeight) {
  if (img.empty() || boxWidth <= 0 || boxHeight <= 0) return img;
  if (img.width <= boxWidth && img.height <= boxHeight) return img;
  int w, h;
  shrunkSize(img.width, img.height, boxWidth, boxHeight, w, h);
  PixelImage out;
  if (!out.allocate(w, h)) return PixelImage{};
  // Rows and columns are dropped at an even rate: destination index k takes
  // source index k * size / newSize.
  for (int j = 0; j < h; ++j) {
    const uint8_t* s = storedRow(img, keptIndex(j, img.height, h));
    uint8_t* d = storedRow(out, j);
    for (int i = 0; i < w; ++i) std::memcpy(d + 3 * i, s + 3 * keptIndex(i, img.width, w), 3);
  }
  return out;
}

PixelImage walkAndShrink(const PixelImage& src, OrientationCode code, int mcuWidth,
                         int mcuHeight, int boxWidth, int boxHeight) {
  using namespace orientation;
  const KeptPart kept = keptPart(src, code, mcuWidth, mcuHeight);
  if (kept.empty()) return {};
  const int keptW = kept.width, keptH = kept.height;
  PixelImage out;
  // The walked picture's size, then the shrunk one's.
  const bool upright = (code & (kRowsForward | kRowsBackward)) != 0;
  const int walkedW = upright ? keptW : keptH;
  const int walkedH = upright ? keptH : keptW;
  int w, h;
  shrunkSize(walkedW, walkedH, boxWidth, boxHeight, w, h);
  if (!out.allocate(w, h)) return PixelImage{};
  // Each kept walked index, mapped back through the walk to the source:
  // walked stored row j and pixel i come from source stored row and column
  // as walkPreview copies them.
  std::vector<int> along(static_cast<std::size_t>(w));
  for (int i = 0; i < w; ++i) {
    const int wi = keptIndex(i, walkedW, w);
    if (upright) along[i] = (code & kPixelsBackward) ? keptW - 1 - wi : wi;
    else along[i] = (code & kSourceRowsFromTop) ? src.height - 1 - wi : kept.cut.bottom + wi;
  }
  for (int j = 0; j < h; ++j) {
    const int wj = keptIndex(j, walkedH, h);
    uint8_t* d = storedRow(out, j);
    if (upright) {
      const uint8_t* s = storedRow(src, (code & kRowsForward) ? wj : src.height - 1 - wj);
      for (int i = 0; i < w; ++i) std::memcpy(d + 3 * i, s + 3 * along[i], 3);
    } else {
      const int column = (code & kColumnsFromRight) ? keptW - 1 - wj : wj;
      for (int i = 0; i < w; ++i) std::memcpy(d + 3 * i, storedRow(src, along[i]) + 3 * column, 3);
    }
  }
  return out;
}

PixelImage rotatePreview(const PixelImage& source, OrientationCode code, int mcuWidth,
                         int mcuHeight, int boxWidth, int boxHeight, ColourFlags colour,
                         int tintCb, int tintCr) {
  PixelImage p = walkAndShrink(source, code, mcuWidth, mcuHeight, boxWidth, boxHeight);
  applyPreviewColours(p, colour, tintCb, tintCr);
  return p;
}

}  // namespace fnw
