// Small synthetic pixel pictures for the pixel-edit tests.
#pragma once

#include <cstdint>

#include "codec/pixel_image.h"

namespace fnw::test {

// Every byte of every pixel at `value`.
inline PixelImage flatPicture(int w, int h, uint8_t value) {
  PixelImage img;
  img.allocate(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w * 3; ++x) img.row(y)[x] = value;
  }
  return img;
}

}  // namespace fnw::test
