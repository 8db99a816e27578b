// Helpers of the paste and crop tests: opening a picture as the shell does,
// running passes on it, reading results back as coefficients or pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/coefficient_reader.h"
#include "codec/message_sink.h"
#include "codec/open_picture.h"
#include "codec/pixel_image.h"
#include "codec/save_request.h"
#include "ops/transform_dispatch.h"
#include "test_support.h"

namespace fnw::test {

// A picture opened for display: stream, facts and decoded bitmap.
inline OpenImage openForEdit(const std::string& path) {
  OpenImage image;
  CollectingSink sink;
  EXPECT_TRUE(openPicture(image, path, true, sink)) << path;
  return image;
}

inline CoefficientImage coefficientsOf(const std::vector<uint8_t>& stream) {
  CoefficientImage c;
  SilentSink sink;
  EXPECT_TRUE(readCoefficients(stream.data(), stream.size(), sink, c));
  return c;
}

// A plain in-memory pass (no operation): the reference a paste compares with.
inline std::vector<uint8_t> plainPassOf(const OpenImage& original) {
  OpenImage image = original;
  SaveRequest r;
  r.image = &image;
  CollectingSink sink;
  EXPECT_TRUE(runSavePass(r, sink));
  return image.jpegBuffer;
}

inline bool sameBlock(const BlockArray& a, int ra, int ca, const BlockArray& b, int rb, int cb) {
  const int16_t* x = a.block(ra, ca);
  const int16_t* y = b.block(rb, cb);
  for (int k = 0; k < 64; ++k)
    if (x[k] != y[k]) return false;
  return true;
}

// djpeg's BMP of a stream, without smoothing so that a chroma block changes
// only its own pixels.
inline Bmp decodedBlocky(const std::vector<uint8_t>& stream) {
  const std::string path = tempDir() + "/pic.jpg";
  writeFile(path, stream);
  return djpegBmp(path, "-nosmooth");
}

// Pixel (x, y) of a bottom-up 24-bit BMP as blue, green, red.
inline const uint8_t* bmpPixel(const Bmp& bmp, int x, int y) {
  const std::size_t stride = ((static_cast<std::size_t>(bmp.width) * 24 + 31) / 32) * 4;
  return bmp.rows.data() + static_cast<std::size_t>(bmp.height - 1 - y) * stride + 3 * x;
}

inline int pixelDistance(const uint8_t* a, const uint8_t* b) {
  int d = 0;
  for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(int{a[i]} - int{b[i]}));
  return d;
}

// A solid or patterned pixel image built in the test.
template <typename Fn>
PixelImage makeImage(int width, int height, Fn colourAt) {
  PixelImage img;
  img.allocate(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = colourAt(x, y);
      uint8_t* p = img.row(y) + 3 * x;
      p[0] = static_cast<uint8_t>(rgb);
      p[1] = static_cast<uint8_t>(rgb >> 8);
      p[2] = static_cast<uint8_t>(rgb >> 16);
    }
  }
  return img;
}

}  // namespace fnw::test
