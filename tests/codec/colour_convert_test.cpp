#include "codec/colour_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "codec/coef_jpeg.h"
#include "test_support.h"

namespace fnw {
namespace {

using Bytes = std::vector<uint8_t>;

struct Bgr {
  int b, g, r;
  bool operator==(const Bgr&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Bgr& p) {
  return os << "(b " << p.b << ", g " << p.g << ", r " << p.r << ")";
}

Bgr ycc(int y, int cb, int cr) {
  uint8_t px[3];
  convertYCbCrPixel(uint8_t(y), uint8_t(cb), uint8_t(cr), px);
  return {px[0], px[1], px[2]};
}

// The tables are the JFIF equations in 16-bit fixed point: each entry within
// half a unit (plus the fixed-point error) of the real-valued term.
TEST(ColourConvert, TablesFollowTheJfifEquations) {
  const ColourTables& t = colourTables();
  for (int i = 0; i < 256; ++i) {
    double x = i - 128;
    EXPECT_NEAR(t.crToRed[i], 1.402 * x, 0.5 + 1e-3) << i;
    EXPECT_NEAR(t.cbToBlue[i], 1.772 * x, 0.5 + 1e-3) << i;
    EXPECT_NEAR(t.crToGreen[i] / 65536.0, -0.71414 * x, 1e-3) << i;
    EXPECT_NEAR((t.cbToGreen[i] - 32768) / 65536.0, -0.34414 * x, 1e-3) << i;
  }
}

TEST(ColourConvert, CornersClampAsTheEquationsSay) {
  struct Case {
    int y, cb, cr;
    Bgr expected;
  } cases[] = {
      {0, 0, 0, {0, 135, 0}},         {255, 255, 255, {255, 121, 255}},
      {128, 128, 128, {128, 128, 128}}, {255, 128, 128, {255, 255, 255}},
      {0, 128, 128, {0, 0, 0}},       {0, 255, 0, {225, 48, 0}},
      {255, 0, 255, {28, 208, 255}},  {0, 0, 255, {0, 0, 178}},
      {255, 255, 0, {255, 255, 76}},  {76, 85, 255, {0, 0, 254}},  // JFIF red
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ycc(c.y, c.cb, c.cr), c.expected) << c.y << "," << c.cb << "," << c.cr;
    uint8_t row[3];
    uint8_t y = uint8_t(c.y), cb = uint8_t(c.cb), cr = uint8_t(c.cr);
    convertYCbCrRow(&y, &cb, &cr, 1, row);
    EXPECT_EQ((Bgr{row[0], row[1], row[2]}), c.expected);
  }
}

// Every (Y, Cb, Cr) triple: each row converter equals the pixel converter.
TEST(ColourConvert, YCbCrRowsEqualPixelsForEveryInput) {
  using RowFn = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t*);
  std::vector<std::pair<const char*, RowFn>> forms{{"dispatched", convertYCbCrRow}};
#ifdef __SSE2__
  forms.emplace_back("sse2", detail::convertYCbCrRowSse2);
#ifdef FNW_HAVE_AVX2_CLONES
  if (cpuHasAvx2()) forms.emplace_back("avx2", detail::convertYCbCrRowAvx2);
#endif
#endif
  Bytes y(256), cb(256), cr(256), row(256 * 3), expect(256 * 3);
  for (int i = 0; i < 256; ++i) y[i] = uint8_t(i);
  for (int b = 0; b < 256; ++b)
    for (int r = 0; r < 256; ++r) {
      std::fill(cb.begin(), cb.end(), uint8_t(b));
      std::fill(cr.begin(), cr.end(), uint8_t(r));
      for (int i = 0; i < 256; ++i) convertYCbCrPixel(y[i], uint8_t(b), uint8_t(r), &expect[3 * i]);
      for (auto& [name, fn] : forms) {
        fn(y.data(), cb.data(), cr.data(), 256, row.data());
        if (row != expect) FAIL() << name << ": Cb " << b << " Cr " << r;
      }
    }
}

// Random rows of every width around the 16-pixel steps: rows, plain rows and
// pixels agree for every colour type, and nothing is written past the row.
TEST(ColourConvert, RowsEqualPixelsForAllColourTypes) {
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> any(0, 255);
  for (int width = 1; width <= 70; ++width) {
    Bytes c0(width), c1(width), c2(width), c3(width);
    for (int i = 0; i < width; ++i) {
      c0[i] = uint8_t(any(rng));
      c1[i] = uint8_t(any(rng));
      c2[i] = uint8_t(any(rng));
      c3[i] = uint8_t(any(rng));
    }
    const size_t n = size_t(width) * 3;
    auto run = [&](auto&& convert, auto&& pixel, const char* what) {
      Bytes out(n + 16, 0x5A);
      convert(out.data());
      for (size_t i = n; i < out.size(); ++i) ASSERT_EQ(out[i], 0x5A) << what << " overran";
      for (int i = 0; i < width; ++i) {
        uint8_t px[3];
        pixel(i, px);
        ASSERT_TRUE(out[3 * i] == px[0] && out[3 * i + 1] == px[1] && out[3 * i + 2] == px[2])
            << what << " width " << width << " pixel " << i;
      }
    };
    auto yccPixel = [&](int i, uint8_t* p) { convertYCbCrPixel(c0[i], c1[i], c2[i], p); };
    run([&](uint8_t* o) { convertYCbCrRow(c0.data(), c1.data(), c2.data(), width, o); }, yccPixel, "ycc");
    run([&](uint8_t* o) { portable::convertYCbCrRow(c0.data(), c1.data(), c2.data(), width, o); },
        yccPixel, "plain ycc");
    auto greyPixel = [&](int i, uint8_t* p) { convertGreyPixel(c0[i], p); };
    run([&](uint8_t* o) { convertGreyRow(c0.data(), width, o); }, greyPixel, "grey");
    run([&](uint8_t* o) { portable::convertGreyRow(c0.data(), width, o); }, greyPixel, "plain grey");
    auto rgbPixel = [&](int i, uint8_t* p) { convertRgbPixel(c0[i], c1[i], c2[i], p); };
    run([&](uint8_t* o) { convertRgbRow(c0.data(), c1.data(), c2.data(), width, o); }, rgbPixel, "rgb");
    run([&](uint8_t* o) { portable::convertRgbRow(c0.data(), c1.data(), c2.data(), width, o); },
        rgbPixel, "plain rgb");
    run([&](uint8_t* o) { convertCmykRow(c0.data(), c1.data(), c2.data(), width, o); },
        [&](int i, uint8_t* p) { convertCmykPixel(c0[i], c1[i], c2[i], p); }, "cmyk");
    run([&](uint8_t* o) { convertYcckRow(c0.data(), c1.data(), c2.data(), c3.data(), width, o); },
        [&](int i, uint8_t* p) { convertYcckPixel(c0[i], c1[i], c2[i], c3[i], p); }, "ycck");
  }
}

TEST(ColourConvert, ByteOrderIsBlueGreenRed) {
  uint8_t px[3];
  convertGreyPixel(77, px);
  EXPECT_EQ((Bgr{px[0], px[1], px[2]}), (Bgr{77, 77, 77}));
  convertRgbPixel(10, 20, 30, px);
  EXPECT_EQ((Bgr{px[0], px[1], px[2]}), (Bgr{30, 20, 10}));
  // Components 0, 1, 2 of a plain four-component stream show as red, green,
  // blue; the fourth is not used.
  uint8_t c0 = 10, c1 = 20, c2 = 30;
  convertCmykPixel(c0, c1, c2, px);
  EXPECT_EQ((Bgr{px[0], px[1], px[2]}), (Bgr{30, 20, 10}));
}

// YCCK: the YCbCr colour inverted, then each byte reduced by (255 - K) / 3,
// not below zero.
TEST(ColourConvert, YcckInvertsAndDarkensByK) {
  struct Case {
    int y, cb, cr, k;
    Bgr expected;
  } cases[] = {
      {0, 128, 128, 255, {255, 255, 255}},  // m = 0
      {0, 128, 128, 0, {170, 170, 170}},    // m = 85
      {0, 128, 128, 100, {204, 204, 204}},  // m = 51
      {0, 128, 128, 254, {255, 255, 255}},  // m = 0 by integer division
      {0, 128, 128, 252, {254, 254, 254}},  // m = 1
      {255, 128, 128, 255, {0, 0, 0}},      // inverted white is 0
      {200, 128, 128, 0, {0, 0, 0}},        // 55 <= m: floored at zero
      {170, 128, 128, 0, {0, 0, 0}},        // 85 is not above m = 85
      {169, 128, 128, 0, {1, 1, 1}},
      // Colour: YCbCr (0,0,255) is b 0, g 0, r 178 -> inverted 255, 255, 77.
      {0, 0, 255, 255, {255, 255, 77}},
      {0, 0, 255, 0, {170, 170, 0}},
  };
  for (const Case& c : cases) {
    uint8_t px[3];
    convertYcckPixel(uint8_t(c.y), uint8_t(c.cb), uint8_t(c.cr), uint8_t(c.k), px);
    EXPECT_EQ((Bgr{px[0], px[1], px[2]}), c.expected) << c.y << "," << c.cb << "," << c.cr << "," << c.k;
  }
}

// djpeg converts flat blocks of chosen Y, Cb and Cr values (a DC-only block
// with quantiser 1 and DC 8 (s - 128) decodes to exactly s); our pixel
// converter must give its bytes for every combination of the extreme and
// middle levels.
TEST(ColourConvert, MatchesDjpegAtTheCorners) {
  if (!test::haveTool("djpeg")) GTEST_SKIP() << "djpeg not installed";
  const int levels[] = {0, 1, 2, 64, 127, 128, 129, 200, 253, 254, 255};
  std::vector<std::array<int, 3>> combos;
  for (int y : levels)
    for (int cb : levels)
      for (int cr : levels) combos.push_back({y, cb, cr});
  const int blocksWide = 40;
  const int blocksHigh = int(combos.size() + blocksWide - 1) / blocksWide;
  test::CoefFrame frame;
  frame.width = blocksWide * 8;
  frame.height = blocksHigh * 8;
  for (int c = 0; c < 3; ++c) {
    test::CoefComponent comp;
    comp.blocksWide = blocksWide;
    comp.blocksHigh = blocksHigh;
    std::fill(std::begin(comp.quant), std::end(comp.quant), uint8_t(1));
    comp.blocks.assign(size_t{64} * blocksWide * blocksHigh, 0);
    for (size_t b = 0; b < combos.size(); ++b)
      comp.blocks[b * 64] = int16_t(8 * (combos[b][c] - 128));
    frame.components.push_back(std::move(comp));
  }
  std::string path = test::tempDir() + "/corners.jpg";
  test::writeFile(path, test::writeCoefJpeg(frame));
  test::Bmp bmp = test::djpegBmp(path);
  ASSERT_EQ(bmp.width, frame.width);
  const size_t stride = ((size_t(frame.width) * 24 + 31) / 32) * 4;
  for (size_t b = 0; b < combos.size(); ++b) {
    int px = int(b % blocksWide) * 8 + 3, py = int(b / blocksWide) * 8 + 3;
    const uint8_t* d = &bmp.rows[size_t(frame.height - 1 - py) * stride + size_t(px) * 3];
    const auto& c = combos[b];
    EXPECT_EQ(ycc(c[0], c[1], c[2]), (Bgr{d[0], d[1], d[2]})) << c[0] << "," << c[1] << "," << c[2];
  }
}

}  // namespace
}  // namespace fnw
