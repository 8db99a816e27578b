/*
 * Works out thumbnail geometry: a size that fits the kThumbnailSize square and keeps the aspect
 * ratio, an evenly spread mask of sampled positions, and swap and mirror flags per Exif
 * orientation.
 */
#include "codec/thumbnail.h"

namespace fnw {

ThumbnailSize thumbnailSize(int width, int height) {
  ThumbnailSize s{width, height};
  if (width >= kThumbnailSize || height > kThumbnailSize - 1) {
    if (height < width) {
      s.width = kThumbnailSize;
      // The longer side becomes kThumbnailSize and the other shrinks in proportion: 4000 x 3000
      // gives 96 x (3000 * 96 / 4000) = 96 x 72.
      s.height = height * kThumbnailSize / width;
    } else {
      s.height = kThumbnailSize;
      s.width = width * kThumbnailSize / height;
    }
  }
  // A very thin picture still gets one row or column.
  if (s.width < 1) s.width = 1;
  if (s.height < 1) s.height = 1;
  return s;
}

std::vector<uint8_t> sampledPositions(int total, int count) {
  std::vector<uint8_t> sampled(static_cast<std::size_t>(total > 0 ? total : 0), 0);
  long acc = 0;
  for (int i = 0; i < total; ++i) {
    // Example total 5, count 2: acc runs 2, 4, 6 (mark i = 2, back to 1), 3, 5 (mark i = 4, back
    // to 0), so positions 2 and 4 are kept.
    acc += count;
    if (acc >= total) {
      sampled[static_cast<std::size_t>(i)] = 1;
      acc -= total;
    }
  }
  return sampled;
}

ThumbnailOrientation thumbnailOrientation(int o) {
  switch (o) {
    case 2: return {false, true, false};
    case 3: return {false, true, true};
    case 4: return {false, false, true};
    case 5: return {true, true, true};
    case 6: return {true, true, false};
    case 7: return {true, false, false};
    case 8: return {true, false, true};
    default: return {};
  }
}

}  // namespace fnw
