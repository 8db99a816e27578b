// The forward DCT and quantisation of the block re-encoding, and the RGB to
// YCbCr tables, against their definitions. (The paste tests hold the whole
// chain against cjpeg.)
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>

#include "ops/forward_dct.h"
#include "ops/rgb_to_ycc.h"

namespace fnw {
namespace {

// 8 x the orthonormal 2-D DCT-II of (s - 128).
std::array<double, 64> referenceDct(const std::array<uint8_t, 64>& s) {
  // 0.25 x cu x cv is the orthonormal scale for N = 8, since sqrt(2/8) squared is 0.25.
  std::array<double, 64> out{};
  const double pi = std::acos(-1.0);
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      double sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          sum += (s[8 * y + x] - 128.0) * std::cos((2 * x + 1) * u * pi / 16) *
                 std::cos((2 * y + 1) * v * pi / 16);
      const double cu = u == 0 ? std::sqrt(0.5) : 1.0;
      const double cv = v == 0 ? std::sqrt(0.5) : 1.0;
      // For a flat block at 200, only u = v = 0 is nonzero. The sum is 72 x 64 = 4608, and 8 x
      // 0.25 x 0.5 x 4608 = 4608 = 64 x 72, as FlatBlocks expects.
      out[8 * v + u] = 8 * 0.25 * cu * cv * sum;
    }
  }
  return out;
}

TEST(ForwardDct, MatchesTheExactTransformScaledByEight) {
  // A fixed seed keeps every run on the same 300 blocks, so a reported failing trial can be
  // repeated.
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> any(0, 255);
  for (int trial = 0; trial < 300; ++trial) {
    std::array<uint8_t, 64> s{};
    // Random noise, and smooth ramps with a little noise, and the extremes.
    for (int i = 0; i < 64; ++i) {
      switch (trial % 3) {
        case 0: s[i] = static_cast<uint8_t>(any(rng)); break;
        // The ramp rises 4 per sample plus 0 to 4 of noise. The clamp holds the last samples, such
        // as 63 x 4 + 4 = 256, to 255.
        case 1: s[i] = static_cast<uint8_t>(std::clamp(i * 4 + any(rng) % 5, 0, 255)); break;
        // This is a checkerboard of 0 and 255 whose phase flips with each trial, the largest swing
        // a block can have.
        default: s[i] = (i + trial) % 2 ? 255 : 0; break;
      }
    }
    std::array<int32_t, 64> got{};
    forwardDct(s.data(), got.data());
    const std::array<double, 64> want = referenceDct(s);
    for (int k = 0; k < 64; ++k) {
      // The tolerance of 3 allows for the integer arithmetic of forwardDct.
      ASSERT_NEAR(got[k], want[k], 3.0) << "trial " << trial << " coefficient " << k;
    }
  }
}

TEST(ForwardDct, FlatBlocksHaveOnlyTheirDc) {
  for (int level : {0, 1, 127, 128, 200, 255}) {
    std::array<uint8_t, 64> s;
    s.fill(static_cast<uint8_t>(level));
    std::array<int32_t, 64> got{};
    forwardDct(s.data(), got.data());
    // 64 x (level - 128) is the DC at the scale of referenceDct. For example, level 0 gives -8192.
    EXPECT_EQ(got[0], 64 * (level - 128)) << level;
    for (int k = 1; k < 64; ++k) EXPECT_EQ(got[k], 0) << level << " " << k;
  }
}

TEST(QuantiseBlock, RoundsHalvesAwayFromZero) {
  struct Case {
    int32_t value;
    uint16_t step;
    int16_t expected;
  };
  // The divisor is 8 x the step.
  const Case cases[] = {
      {0, 1, 0},      {3, 1, 0},       {4, 1, 1},     {-3, 1, 0},   {-4, 1, -1},
      {-5, 1, -1},    {12, 1, 2},      {-12, 1, -2},  {79, 10, 1},  {-79, 10, -1},
      {40, 10, 1},    {39, 10, 0},     {-40, 10, -1}, {-39, 10, 0}, {-8192, 1, -1024},
      {8128, 16, 64}, {8128, 0, 1016},  // a zero step counts as 1
  };
  for (const Case& c : cases) {
    std::array<int32_t, 64> in{};
    // Only coefficient 5 is nonzero, and its step is set alone. The other 63 divide zero by 8 and
    // must stay zero.
    in[5] = c.value;
    QuantValues q{};
    q.fill(1);
    q[5] = c.step;
    std::array<int16_t, 64> out{};
    quantiseBlock(in.data(), q, out.data());
    // For example, 79 / 80 = 0.9875 rounds to 1, 39 / 80 = 0.4875 to 0, and 40 / 80 = 0.5 away
    // from zero to 1.
    EXPECT_EQ(out[5], c.expected) << c.value << " / 8*" << c.step;
  }
}

TEST(RgbToYcc, FollowsTheJfifEquationsWithinOneStep) {
  for (int r = 0; r < 256; r += 15) {
    for (int g = 0; g < 256; g += 17) {
      for (int b = 0; b < 256; b += 5) {
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        const double cb = -0.16874 * r - 0.33126 * g + 0.5 * b + 128;
        const double cr = 0.5 * r - 0.41869 * g - 0.08131 * b + 128;
        const uint8_t R = static_cast<uint8_t>(r), G = static_cast<uint8_t>(g),
                      B = static_cast<uint8_t>(b);
        ASSERT_NEAR(rgbToY(R, G, B), y, 0.51);
        // Cb and Cr can reach 255.5: for pure blue, 0.5 x 255 + 128. The reference is clamped to
        // 255 before comparing.
        ASSERT_NEAR(rgbToCb(R, G, B), std::min(cb, 255.0), 0.51);
        ASSERT_NEAR(rgbToCr(R, G, B), std::min(cr, 255.0), 0.51);
      }
    }
  }
}

TEST(RgbToYcc, ExtremesStayInsideEightBits) {
  struct Case {
    uint8_t r, g, b, y, cb, cr;
  };
  const Case cases[] = {
      {255, 255, 255, 255, 128, 128}, {0, 0, 0, 0, 128, 128},
      {255, 0, 0, 76, 85, 255},       {0, 0, 255, 29, 255, 107},
      {0, 255, 0, 150, 44, 21},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rgbToY(c.r, c.g, c.b), c.y);
    EXPECT_EQ(rgbToCb(c.r, c.g, c.b), c.cb);
    EXPECT_EQ(rgbToCr(c.r, c.g, c.b), c.cr);
  }
}

}  // namespace
}  // namespace fnw
