// Synthetic quantised coefficient pictures for encoder tests and the encode
// benchmark: photo-like statistics (large low frequencies, mostly zero high
// frequencies) plus blocks that reach the corners of the coding: extreme DC
// and AC magnitudes, long zero runs, coefficient 63 set, empty bands.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "codec/frame_writer.h"
#include "codec/jpeg_frame.h"

namespace fnw::test {

struct ComponentLayout {
  uint8_t id;
  int h, v;
  int quantTable;
  int dcTable, acTable;
};

enum class BlockPattern { Photo, Sparse };

class SyntheticPicture {
 public:
  SyntheticPicture(int width, int height, ColourType colourSpace, std::vector<ComponentLayout> layout,
                   uint32_t seed, BlockPattern pattern = BlockPattern::Photo)
      : width_(width), height_(height), colourSpace_(colourSpace), layout_(std::move(layout)) {
    int hmax = 1, vmax = 1;
    for (const auto& c : layout_) {
      hmax = std::max(hmax, c.h);
      vmax = std::max(vmax, c.v);
    }
    int mcusWide = (width + 8 * hmax - 1) / (8 * hmax);
    int mcusHigh = (height + 8 * vmax - 1) / (8 * vmax);
    std::mt19937 rng(seed);
    planes_.resize(layout_.size());
    for (std::size_t i = 0; i < layout_.size(); ++i) {
      const auto& c = layout_[i];
      int wide = (width * c.h + 8 * hmax - 1) / (8 * hmax);
      int high = (height * c.v + 8 * vmax - 1) / (8 * vmax);
      BlockArray& a = planes_[i];
      a.allocate(mcusWide * c.h, mcusHigh * c.v);
      int dc = 0;
      long n = 0;
      for (int r = 0; r < a.blocksHigh; ++r)
        for (int col = 0; col < a.blocksWide; ++col, ++n) {
          int16_t* b = a.block(r, col);
          if (r >= high || col >= wide) {
            // MCU padding must never be coded: values no encoder accepts.
            for (int k = 0; k < 64; ++k) b[k] = 0x7FFF;
            continue;
          }
          fill(b, dc, n, rng, pattern);
        }
    }
    quant_.defined = {true, true, false, false};
    for (int k = 0; k < 64; ++k) {
      quant_.values[0][k] = static_cast<uint16_t>(2 + k / 4);
      quant_.values[1][k] = static_cast<uint16_t>(3 + k / 3);
    }
  }
  SyntheticPicture(const SyntheticPicture&) = delete;
  SyntheticPicture& operator=(const SyntheticPicture&) = delete;

  BlockArray& plane(int i) { return planes_[i]; }
  QuantTableSet& quant() { return quant_; }

  EncodeJob job(const EncodeOptions& options = {}) const {
    EncodeJob j;
    j.width = width_;
    j.height = height_;
    j.colourSpace = colourSpace_;
    j.quant = quant_;
    j.options = options;
    for (std::size_t i = 0; i < layout_.size(); ++i) {
      const auto& c = layout_[i];
      j.components.push_back({c.id, c.h, c.v, c.quantTable, c.dcTable, c.acTable, &planes_[i]});
    }
    return j;
  }

 private:
  static void fill(int16_t* b, int& dc, long n, std::mt19937& rng, BlockPattern pattern) {
    for (int k = 0; k < 64; ++k) b[k] = 0;
    std::normal_distribution<double> step(0.0, 60.0);
    dc = std::clamp(dc + static_cast<int>(step(rng)), -1024, 1023);
    b[0] = static_cast<int16_t>(dc);
    if (pattern == BlockPattern::Sparse) {
      if (n % 40000 == 39999) b[kZigzagToNatural[5]] = 3;
      return;
    }
    auto at = [&](int zz) -> int16_t& { return b[kZigzagToNatural[zz]]; };
    switch (n % 53) {
      case 7:  // empty block: DC and EOB only
        return;
      case 11:  // every coefficient at the limit of its category
        b[0] = static_cast<int16_t>(n % 2 ? -1024 : 1023);
        for (int k = 1; k < 64; ++k) at(k) = static_cast<int16_t>((k + n) % 2 ? 1023 : -1023);
        return;
      case 19:  // only coefficient 63: three ZRL, no EOB
        at(63) = -1;
        return;
      case 23:  // 32 zeros before a value: two ZRL
        at(33) = 5;
        at(40) = -1;
        return;
      case 29:  // an earlier non-zero coefficient after 16 zeros, then a new one
        at(17) = 2;
        at(21) = 1;
        at(40) = -3;
        return;
      case 31:  // many magnitudes of 2 and 3: correction bits without new ones
        for (int k = 1; k < 64; ++k) at(k) = static_cast<int16_t>(k % 2 ? 2 : -3);
        return;
      default:
        break;
    }
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int k = 1; k < 64; ++k) {
      double p = 0.85 * std::exp(-k / 7.0) + 0.015;
      if (u(rng) >= p) continue;
      double scale = 40.0 * std::exp(-k / 5.0) + 1.0;
      std::exponential_distribution<double> mag(1.0 / scale);
      int m = 1 + static_cast<int>(mag(rng));
      if (m > 1023) m = 1023;
      at(k) = static_cast<int16_t>(u(rng) < 0.5 ? -m : m);
    }
  }

  int width_, height_;
  ColourType colourSpace_;
  std::vector<ComponentLayout> layout_;
  std::vector<BlockArray> planes_;
  QuantTableSet quant_;
};

// Component layouts of the usual colour spaces with the given luminance sampling.
inline std::vector<ComponentLayout> ycbcrLayout(int h, int v) {
  return {{1, h, v, 0, 0, 0}, {2, 1, 1, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
}

}  // namespace fnw::test
