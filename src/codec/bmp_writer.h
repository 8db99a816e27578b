// Writing a pixel image as an ordinary 24-bit BMP file. The pixel layout is
// already the file's (blue, green, red; bottom-up rows padded to 4 bytes), so
// the file is the two standard headers followed by the rows unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/pixel_image.h"

namespace fnw {

// Resolution written into the info header: 72 dots per inch.
constexpr int32_t kBmpPixelsPerMetre = 2835;

// The whole file: a 14-byte file header, a 40-byte info header (positive
// height, so rows stay bottom-up; no compression, no palette) and the rows.
// Empty when the image is empty, its bytes do not match its size, or the file
// would exceed what the 32-bit size fields can describe.
std::vector<uint8_t> encodeBmp(const PixelImage& image);

// Writes the file (the headers, then the rows straight from the image) so
// that a failure never leaves a partial file.
// Returns false with `error` (when given) set on any failure.
bool writeBmpFile(const std::string& path, const PixelImage& image, std::string* error = nullptr);

}  // namespace fnw
