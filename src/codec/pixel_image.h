// 24-bit pixel image: bytes blue, green, red; rows bottom-up (the last picture
// row first), each row padded with zeros to a multiple of 4 bytes. This is the
// layout of the display bitmap, thumbnails, pasted pictures, the date stamp,
// hole corrections and crop-margin patches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fnw {

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;

  static std::size_t strideFor(int width) {
    return ((static_cast<std::size_t>(width) * 24 + 31) / 32) * 4;
  }
  std::size_t stride() const { return strideFor(width); }
  bool empty() const { return bytes.empty(); }

  // Allocates a zero-filled image; false when the size cannot be held.
  bool allocate(int w, int h);

  // Pointer to picture row y (0 = top), stored bottom-up.
  uint8_t* row(int y) { return bytes.data() + static_cast<std::size_t>(height - 1 - y) * stride(); }
  const uint8_t* row(int y) const {
    return bytes.data() + static_cast<std::size_t>(height - 1 - y) * stride();
  }
};

using DisplayBitmap = PixelImage;

}  // namespace fnw
