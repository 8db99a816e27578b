// Writing a pixel image as a PNG file, for the people who open the tool's
// decoded pictures in programs that no longer read BMP. The image data is
// kept uncompressed (stored deflate blocks, filter "none"): the file is
// larger than a compressed one, but it needs no compression library and the
// writer stays a few lines that are easy to check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/pixel_image.h"

namespace fnw {

// CRC-32 of PNG chunks (the polynomial 0xEDB88320, reflected), continued
// from `crc` (0 for a fresh start).
uint32_t pngCrc32(const uint8_t* data, std::size_t size, uint32_t crc = 0);

// Adler-32 of the zlib stream's uncompressed data, continued from `adler`
// (1 for a fresh start).
uint32_t adler32(const uint8_t* data, std::size_t size, uint32_t adler = 1);

// Writes 8-bit RGB, or 8-bit grey when `grey` (the image's blue samples are
// taken, as a grey picture's three samples are equal), so that a failure
// never leaves a partial file. False with `error` (when given) set.
bool writePngFile(const std::string& path, const PixelImage& image, bool grey,
                  std::string* error = nullptr);

}  // namespace fnw
