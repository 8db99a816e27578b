// Test helper: writes a baseline JPEG stream straight from chosen quantised
// coefficients, so that the pixel kernels can be checked against djpeg on
// exactly the blocks that they were given. Also a double-precision DCT pair
// for making blocks of realistic magnitude.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace fnw::test {

struct CoefComponent {
  int h = 1;
  int v = 1;
  uint8_t quant[64]{};          // natural order
  std::vector<int16_t> blocks;  // 64 per block, natural order, raster order of blocks
  int blocksWide = 0;
  int blocksHigh = 0;
};

// Frame of whole MCUs only: width and height must be multiples of the MCU
// size, so every component's block grid is exactly its part of the MCUs.
struct CoefFrame {
  int width = 0;
  int height = 0;
  std::vector<CoefComponent> components;
};

namespace coefjpeg_detail {

inline constexpr int kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      acc_ = static_cast<uint8_t>((acc_ << 1) | ((bits >> i) & 1));
      if (++n_ == 8) flushByte();
    }
  }
  void finish() {
    while (n_ != 0) put(1, 1);
  }

 private:
  void flushByte() {
    out_.push_back(acc_);
    if (acc_ == 0xFF) out_.push_back(0);
    acc_ = 0;
    n_ = 0;
  }
  std::vector<uint8_t>& out_;
  uint8_t acc_ = 0;
  int n_ = 0;
};

inline int category(int v) {
  int a = v < 0 ? -v : v;
  int s = 0;
  while (a) {
    ++s;
    a >>= 1;
  }
  return s;
}

inline void putValue(BitWriter& bw, int v, int s) {
  if (s == 0) return;
  uint32_t bits = v >= 0 ? static_cast<uint32_t>(v) : static_cast<uint32_t>(v + (1 << s) - 1);
  bw.put(bits, s);
}

// Tables chosen for simplicity, not size: DC categories 0..11 get 4-bit codes
// equal to the category; every AC symbol (EOB, ZRL, run/size with size 1..10)
// gets an 8-bit code equal to its index in the list below.
inline std::vector<uint8_t> acSymbols() {
  std::vector<uint8_t> s{0x00, 0xF0};
  for (int run = 0; run < 16; ++run)
    for (int size = 1; size <= 10; ++size) s.push_back(static_cast<uint8_t>(run << 4 | size));
  return s;
}

}  // namespace coefjpeg_detail

inline std::vector<uint8_t> writeCoefJpeg(const CoefFrame& f) {
  using namespace coefjpeg_detail;
  std::vector<uint8_t> o{0xFF, 0xD8};
  auto u16 = [&](int v) {
    o.push_back(static_cast<uint8_t>(v >> 8));
    o.push_back(static_cast<uint8_t>(v));
  };
  const int nc = static_cast<int>(f.components.size());
  for (int c = 0; c < nc; ++c) {
    o.insert(o.end(), {0xFF, 0xDB});
    u16(67);
    o.push_back(static_cast<uint8_t>(c));
    for (int k = 0; k < 64; ++k) o.push_back(f.components[c].quant[kZigzag[k]]);
  }
  o.insert(o.end(), {0xFF, 0xC0});
  u16(8 + 3 * nc);
  o.push_back(8);
  u16(f.height);
  u16(f.width);
  o.push_back(static_cast<uint8_t>(nc));
  for (int c = 0; c < nc; ++c) {
    o.push_back(static_cast<uint8_t>(c + 1));
    o.push_back(static_cast<uint8_t>(f.components[c].h << 4 | f.components[c].v));
    o.push_back(static_cast<uint8_t>(c));
  }
  std::vector<uint8_t> ac = acSymbols();
  o.insert(o.end(), {0xFF, 0xC4});
  u16(2 + 17 + 12 + 17 + static_cast<int>(ac.size()));
  o.push_back(0x00);
  for (int len = 1; len <= 16; ++len) o.push_back(len == 4 ? 12 : 0);
  for (int s = 0; s < 12; ++s) o.push_back(static_cast<uint8_t>(s));
  o.push_back(0x10);
  for (int len = 1; len <= 16; ++len) o.push_back(len == 8 ? static_cast<uint8_t>(ac.size()) : 0);
  o.insert(o.end(), ac.begin(), ac.end());
  int acCode[256];
  for (size_t i = 0; i < ac.size(); ++i) acCode[ac[i]] = static_cast<int>(i);

  o.insert(o.end(), {0xFF, 0xDA});
  u16(6 + 2 * nc);
  o.push_back(static_cast<uint8_t>(nc));
  for (int c = 0; c < nc; ++c) {
    o.push_back(static_cast<uint8_t>(c + 1));
    o.push_back(0x00);
  }
  o.insert(o.end(), {0, 63, 0});

  int hmax = 1, vmax = 1;
  for (auto& c : f.components) {
    hmax = std::max(hmax, c.h);
    vmax = std::max(vmax, c.v);
  }
  const int mcusX = f.width / (8 * hmax);
  const int mcusY = f.height / (8 * vmax);
  if (mcusX * 8 * hmax != f.width || mcusY * 8 * vmax != f.height)
    throw std::invalid_argument("frame must be whole MCUs");
  BitWriter bw(o);
  std::vector<int> pred(nc, 0);
  auto putBlock = [&](const int16_t* b, int& dcPred) {
    int diff = b[0] - dcPred;
    dcPred = b[0];
    int s = category(diff);
    if (s > 11) throw std::invalid_argument("DC difference out of range");
    bw.put(static_cast<uint32_t>(s), 4);
    putValue(bw, diff, s);
    int run = 0;
    for (int k = 1; k < 64; ++k) {
      int v = b[kZigzag[k]];
      if (v == 0) {
        ++run;
        continue;
      }
      while (run > 15) {
        bw.put(static_cast<uint32_t>(acCode[0xF0]), 8);
        run -= 16;
      }
      int size = category(v);
      if (size > 10) throw std::invalid_argument("AC value out of range");
      bw.put(static_cast<uint32_t>(acCode[run << 4 | size]), 8);
      putValue(bw, v, size);
      run = 0;
    }
    if (run > 0) bw.put(static_cast<uint32_t>(acCode[0x00]), 8);
  };
  for (int my = 0; my < mcusY; ++my)
    for (int mx = 0; mx < mcusX; ++mx)
      for (int c = 0; c < nc; ++c) {
        const CoefComponent& cc = f.components[c];
        for (int by = 0; by < cc.v; ++by)
          for (int bx = 0; bx < cc.h; ++bx) {
            int row = my * cc.v + by;
            int col = mx * cc.h + bx;
            putBlock(&cc.blocks[(static_cast<size_t>(row) * cc.blocksWide + col) * 64], pred[c]);
          }
      }
  bw.finish();
  o.insert(o.end(), {0xFF, 0xD9});
  return o;
}

// Double-precision 8x8 DCT pair with the JPEG scaling (DC = 8 x mean).
// basis[u][x] = C(u) cos((2x + 1) u pi / 16) / 2.
inline const double (&dctBasis())[8][8] {
  static const auto table = [] {
    struct T {
      double v[8][8];
    } t{};
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x)
        t.v[u][x] = (u == 0 ? M_SQRT1_2 : 1.0) * std::cos((2 * x + 1) * u * M_PI / 16) / 2;
    return t;
  }();
  return table.v;
}

// Separable transforms: rows then columns.
inline void forwardDctDouble(const double in[64], double out[64]) {
  const auto& b = dctBasis();
  double tmp[64];
  for (int y = 0; y < 8; ++y)
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int x = 0; x < 8; ++x) s += in[y * 8 + x] * b[u][x];
      tmp[y * 8 + u] = s;
    }
  for (int u = 0; u < 8; ++u)
    for (int v = 0; v < 8; ++v) {
      double s = 0;
      for (int y = 0; y < 8; ++y) s += tmp[y * 8 + u] * b[v][y];
      out[v * 8 + u] = s;
    }
}

inline void inverseDctDouble(const double in[64], double out[64]) {
  const auto& b = dctBasis();
  double tmp[64];
  for (int v = 0; v < 8; ++v)
    for (int x = 0; x < 8; ++x) {
      double s = 0;
      for (int u = 0; u < 8; ++u) s += in[v * 8 + u] * b[u][x];
      tmp[v * 8 + x] = s;
    }
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) {
      double s = 0;
      for (int v = 0; v < 8; ++v) s += tmp[v * 8 + x] * b[v][y];
      out[y * 8 + x] = s;
    }
}

// A quantised block as an encoder would make it from an 8x8 patch of samples:
// noise of the given amplitude around a random level, plus a random ramp.
inline void realisticBlock(std::mt19937& rng, const uint16_t quant[64], int16_t coef[64],
                           int noise = 128) {
  std::uniform_real_distribution<double> level(-128, 127), slope(-12, 12), n(-noise, noise);
  double base = level(rng), sx = slope(rng), sy = slope(rng);
  double px[64], f[64];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      double s = base + sx * (x - 3.5) + sy * (y - 3.5) + n(rng);
      px[y * 8 + x] = std::clamp(s, -128.0, 127.0);
    }
  forwardDctDouble(px, f);
  for (int k = 0; k < 64; ++k) coef[k] = static_cast<int16_t>(std::lround(f[k] / quant[k]));
}

}  // namespace fnw::test
