// Small synthetic pixel pictures for the pixel-edit tests, and JPEG files
// made from them with cjpeg (and exiftool for a shooting date).
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "codec/coefficient_reader.h"
#include "codec/message_sink.h"
#include "codec/pixel_image.h"
#include "test_support.h"

namespace fnw::test {

// Every pixel at the colour (r, g, b); a single value for a grey picture.
inline PixelImage flatPicture(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  PixelImage img;
  img.allocate(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.row(y) + x * 3;
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
  return img;
}
inline PixelImage flatPicture(int w, int h, uint8_t value) {
  return flatPicture(w, h, value, value, value);
}

inline void setPixel(PixelImage& img, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* p = img.row(y) + x * 3;
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

// A JPEG file of the picture in `dir`, made by cjpeg with `cjpegArgs`; with
// a date, exiftool writes it as DateTimeOriginal. Empty when a tool failed.
inline std::string jpegOf(const PixelImage& img, const std::string& dir, const std::string& name,
                          const std::string& cjpegArgs, const std::string& date = "") {
  const std::string ppm = dir + "/" + name + ".ppm";
  const std::string jpg = dir + "/" + name + ".jpg";
  std::string text = "P6\n" + std::to_string(img.width) + " " + std::to_string(img.height) + "\n255\n";
  std::vector<uint8_t> bytes(text.begin(), text.end());
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.row(y) + x * 3;
      bytes.insert(bytes.end(), {p[2], p[1], p[0]});
    }
  }
  writeFile(ppm, bytes);
  if (run("cjpeg " + cjpegArgs + " -outfile '" + jpg + "' '" + ppm + "'") != 0) return "";
  if (!date.empty() &&
      run("exiftool -q -overwrite_original '-DateTimeOriginal=" + date + "' '" + jpg + "'") != 0) {
    return "";
  }
  return jpg;
}

inline CoefficientImage coefficientsOfStream(const std::vector<uint8_t>& stream) {
  CoefficientImage c;
  SilentSink sink;
  readCoefficients(stream.data(), stream.size(), sink, c);
  return c;
}

// Which blocks of each component differ between two streams of the same
// frame, as "component:row,column" items.
inline std::vector<std::string> changedBlocks(const std::vector<uint8_t>& before,
                                              const std::vector<uint8_t>& after) {
  const CoefficientImage a = coefficientsOfStream(before);
  const CoefficientImage b = coefficientsOfStream(after);
  std::vector<std::string> changed;
  if (a.planes.size() != b.planes.size()) return {"different component counts"};
  for (std::size_t c = 0; c < a.planes.size(); ++c) {
    const BlockArray& pa = a.planes[c];
    const BlockArray& pb = b.planes[c];
    if (pa.blocksWide != pb.blocksWide || pa.blocksHigh != pb.blocksHigh) return {"different sizes"};
    for (int r = 0; r < pa.blocksHigh; ++r) {
      for (int col = 0; col < pa.blocksWide; ++col) {
        const int16_t* x = pa.block(r, col);
        const int16_t* y = pb.block(r, col);
        if (!std::equal(x, x + 64, y)) {
          changed.push_back(std::to_string(c) + ":" + std::to_string(r) + "," + std::to_string(col));
        }
      }
    }
  }
  return changed;
}

// The blocks that hold at least one pixel for which `marked(x, y)` is true,
// in the items of changedBlocks, for the frame of `stream`.
template <typename Marked>
std::vector<std::string> blocksHolding(const std::vector<uint8_t>& stream, Marked marked) {
  const CoefficientImage c = coefficientsOfStream(stream);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < c.frame.components.size(); ++i) {
    const FrameComponent& fc = c.frame.components[i];
    std::set<std::pair<int, int>> blocks;
    for (int y = 0; y < c.frame.height; ++y) {
      for (int x = 0; x < c.frame.width; ++x) {
        if (marked(x, y)) blocks.insert({y * fc.v / c.frame.vmax / 8, x * fc.h / c.frame.hmax / 8});
      }
    }
    for (const auto& [r, col] : blocks) {
      out.push_back(std::to_string(i) + ":" + std::to_string(r) + "," + std::to_string(col));
    }
  }
  return out;
}

}  // namespace fnw::test
