// Thumbnail geometry: size, sampled rows and columns, and the placement that
// turns a thumbnail upright by the Exif orientation.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/pixel_image.h"

namespace fnw {

inline constexpr int kThumbnailSize = 96;
// Above this width or height thumbnails decode only DC coefficients.
inline constexpr int kDcOnlyLimit = 672;

struct ThumbnailSize {
  int width = 0;
  int height = 0;
};
ThumbnailSize thumbnailSize(int width, int height);

// Picks `count` of `total` positions spread evenly: position i is sampled
// when an accumulator of `count` steps reaches `total`.
std::vector<uint8_t> sampledPositions(int total, int count);

struct ThumbnailOrientation {
  bool swapAxes = false;
  bool mirrorColumns = false;
  bool mirrorRows = false;
};
// Flags for Exif orientation 2..8; none for anything else.
ThumbnailOrientation thumbnailOrientation(int exifOrientation);

// Facts shown in the thumbnail list and its pop-up.
struct ThumbnailInfo {
  uint8_t thumbWidth = 0;
  uint8_t thumbHeight = 0;
  uint8_t mcuWidth = 0;
  uint8_t mcuHeight = 0;
  uint16_t pictureWidth = 0;
  uint16_t pictureHeight = 0;
  uint32_t fileSize = 0;
  // Low byte: colour type; 8 progressive, 16 non-standard tables, 32 restart.
  uint32_t flags = 0;
  PixelImage bitmap;
};

}  // namespace fnw
