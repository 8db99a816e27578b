// Small pictures for the view tests: every pixel a colour that names its
// position, so a test can tell which picture pixel ended up where.
#pragma once

#include <cstdint>

#include "codec/pixel_image.h"

namespace fnw::shell::testing {

// 0xRRGGBB of pixel (x, y) in a patterned picture: red x, green y, blue `tag`.
inline uint32_t patternColour(int x, int y, int tag) {
  return (static_cast<uint32_t>(x & 0xFF) << 16) | (static_cast<uint32_t>(y & 0xFF) << 8) |
         static_cast<uint32_t>(tag & 0xFF);
}

inline void setPixel(PixelImage& img, int x, int y, uint32_t rgb) {
  uint8_t* p = img.row(y) + static_cast<std::size_t>(x) * 3;
  p[0] = static_cast<uint8_t>(rgb);
  p[1] = static_cast<uint8_t>(rgb >> 8);
  p[2] = static_cast<uint8_t>(rgb >> 16);
}

inline PixelImage patterned(int w, int h, int tag) {
  PixelImage img;
  img.allocate(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setPixel(img, x, y, patternColour(x, y, tag));
  return img;
}

// 0xRRGGBB at (i, j) of a top-down RGB buffer.
inline uint32_t rgbAt(const std::vector<uint8_t>& buf, int stride, int i, int j) {
  const std::size_t at = static_cast<std::size_t>(j) * stride + static_cast<std::size_t>(i) * 3;
  return (uint32_t{buf[at]} << 16) | (uint32_t{buf[at + 1]} << 8) | buf[at + 2];
}

}  // namespace fnw::shell::testing
