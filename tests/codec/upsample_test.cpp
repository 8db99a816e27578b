/*
 * Checks the smooth and replicating upsampling kernels, in both their default and portable builds,
 * against reference formulas written one output at a time, with guard bytes after each output row
 * to catch writes past its end. Random rows, of any byte or of only 0 and 255, are run at widths
 * that cover the edges and the 16-sample steps. A last test chains inverse DCT, upsampling and
 * colour conversion row by row over a stream written from known coefficients, and compares every
 * row with the bitmap djpeg makes from that stream.
 */
#include "codec/upsample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "codec/coef_jpeg.h"
#include "codec/colour_convert.h"
#include "codec/idct.h"
#include "test_support.h"

namespace fnw {
namespace {

using Row = std::vector<uint8_t>;

// References written straight from the formulas, one output at a time.
Row referenceH2V1(const Row& in) {
  // Each input sample gives two outputs weighted 3:1 toward itself and its left or right
  // neighbour. The outer two outputs copy the edge sample, and the left output rounds with +1
  // while the right one rounds with +2. For example, in = {10, 20} gives {10, (30+20+2)>>2 = 13,
  // (60+10+1)>>2 = 17, 20}.
  int n = static_cast<int>(in.size());
  Row out(2 * n);
  for (int i = 0; i < n; ++i) {
    out[2 * i] = i == 0 ? in[0] : static_cast<uint8_t>((3 * in[i] + in[i - 1] + 1) >> 2);
    out[2 * i + 1] = i == n - 1 ? in[n - 1] : static_cast<uint8_t>((3 * in[i] + in[i + 1] + 2) >> 2);
  }
  return out;
}

// Each sample is blended 3:1 with the same column of the neighbouring row, with a bias of 2 for
// the lower output row and 1 for the upper. So cur 10 over nearer 12 gives (42+1)>>2 = 10 for the
// upper row but (42+2)>>2 = 11 for the lower.
Row referenceH1V2(const Row& cur, const Row& nearer, bool lower) {
  Row out(cur.size());
  for (size_t i = 0; i < cur.size(); ++i)
    out[i] = static_cast<uint8_t>((3 * cur[i] + nearer[i] + (lower ? 2 : 1)) >> 2);
  return out;
}

// Blends vertically first into column sums S = 3*cur + nearer, then horizontally 3:1 on those
// sums, so one shift by 4 removes both weights. The edges use 4*S, which for a flat value v gives
// (16v+8)>>4 = v. The reference takes no lower flag, so the tests expect the same row from the
// kernels for both values of it.
Row referenceH2V2(const Row& cur, const Row& nearer) {
  int n = static_cast<int>(cur.size());
  auto S = [&](int i) { return 3 * cur[i] + nearer[i]; };
  Row out(2 * n);
  for (int i = 0; i < n; ++i) {
    out[2 * i] = static_cast<uint8_t>(i == 0 ? (4 * S(0) + 8) >> 4 : (3 * S(i) + S(i - 1) + 8) >> 4);
    out[2 * i + 1] =
        static_cast<uint8_t>(i == n - 1 ? (4 * S(i) + 7) >> 4 : (3 * S(i) + S(i + 1) + 7) >> 4);
  }
  return out;
}

// Style 0 draws any byte, while any other style draws only 0 or 255. The latter drives the
// weighted sums to their largest, up to 4*1020+8 = 4088 in the 2x2 case.
Row randomRow(std::mt19937& rng, int n, int style) {
  Row r(n);
  std::uniform_int_distribution<int> any(0, 255), extreme(0, 1);
  for (auto& v : r) v = static_cast<uint8_t>(style == 0 ? any(rng) : extreme(rng) * 255);
  return r;
}

// Widths 1..5 are the edge cases; the rest straddle the 16-sample steps of
// the vector versions.
const int kWidths[] = {1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 31, 32, 33, 34, 35, 47, 64, 100, 1001};
constexpr uint8_t kCanary = 0xC3;

// Runs an upsampler into a buffer with canaries after the expected output.
template <typename F>
Row runGuarded(size_t outSize, F&& f) {
  // The row itself also starts filled with the canary, so a sample the kernel never writes shows
  // up in the comparison unless the reference holds that value there. Writes up to 32 bytes past
  // the row land in the guard and are reported byte by byte.
  Row buf(outSize + 32, kCanary);
  f(buf.data());
  for (size_t i = outSize; i < buf.size(); ++i)
    EXPECT_EQ(buf[i], kCanary) << "wrote past the row at " << i;
  buf.resize(outSize);
  return buf;
}

TEST(Upsample, SmoothRowsFollowTheFormulas) {
  // A fixed seed keeps the random rows, and so any failure, the same on every run.
  std::mt19937 rng(11);
  for (int width : kWidths) {
    for (int style = 0; style < 2; ++style) {
      for (int rep = 0; rep < 20; ++rep) {
        Row cur = randomRow(rng, width, style), nearer = randomRow(rng, width, style);
        SCOPED_TRACE("width " + std::to_string(width));
        Row h2v1 = referenceH2V1(cur);
        EXPECT_EQ(runGuarded(2 * width, [&](uint8_t* o) { upsampleH2V1Smooth(cur.data(), width, o); }), h2v1);
        // The portable build must match the same reference, so both versions are held to one
        // formula rather than to each other.
        EXPECT_EQ(runGuarded(2 * width, [&](uint8_t* o) { portable::upsampleH2V1Smooth(cur.data(), width, o); }), h2v1);
        for (bool lower : {false, true}) {
          Row h1v2 = referenceH1V2(cur, nearer, lower);
          EXPECT_EQ(runGuarded(width, [&](uint8_t* o) {
                      upsampleH1V2Smooth(cur.data(), nearer.data(), width, o, lower);
                    }), h1v2);
          EXPECT_EQ(runGuarded(width, [&](uint8_t* o) {
                      portable::upsampleH1V2Smooth(cur.data(), nearer.data(), width, o, lower);
                    }), h1v2);
          Row h2v2 = referenceH2V2(cur, nearer);
          EXPECT_EQ(runGuarded(2 * width, [&](uint8_t* o) {
                      upsampleH2V2Smooth(cur.data(), nearer.data(), width, o, lower);
                    }), h2v2);
          EXPECT_EQ(runGuarded(2 * width, [&](uint8_t* o) {
                      portable::upsampleH2V2Smooth(cur.data(), nearer.data(), width, o, lower);
                    }), h2v2);
        }
      }
    }
  }
}

// A flat row stays flat (no rounding drift at any position), and a step
// between two levels is interpolated 3:1 on both sides of the step.
TEST(Upsample, FlatRowsStayFlatAndStepsBlend) {
  // The extremes and their neighbours are where a rounding bias or a 4:1 edge sum could push a
  // flat value off by one.
  for (int v : {0, 1, 128, 254, 255}) {
    Row flat(40, static_cast<uint8_t>(v));
    Row out(80);
    upsampleH2V1Smooth(flat.data(), 40, out.data());
    EXPECT_EQ(out, Row(80, static_cast<uint8_t>(v)));
    // With nearer equal to cur, every column sum is 4v, and both (16v+7)>>4 and (16v+8)>>4 come
    // back to v. The 2x2 kernel must therefore return the flat row as well.
    upsampleH2V2Smooth(flat.data(), flat.data(), 40, out.data(), true);
    EXPECT_EQ(out, Row(80, static_cast<uint8_t>(v)));
  }
  // Input sample 20 is the first at 200, so outputs 40 and 41 are its pair and 38 and 39 are
  // sample 19's. The outer ones keep their level: out[38] = (0+0+1)>>2 = 0 and out[41] =
  // (600+200+2)>>2 = 200.
  Row step(40, 0);
  std::fill(step.begin() + 20, step.end(), 200);
  Row out(80);
  upsampleH2V1Smooth(step.data(), 40, out.data());
  EXPECT_EQ(out[38], 0);
  EXPECT_EQ(out[39], 50);   // (0 * 3 + 200 + 2) >> 2
  EXPECT_EQ(out[40], 150);  // (200 * 3 + 0 + 1) >> 2
  EXPECT_EQ(out[41], 200);
}

TEST(Upsample, ReplicationRepeatsEachSample) {
  std::mt19937 rng(3);
  // Ratio 1 is a plain copy, and the expected row repeats each input sample ratio times.
  for (int ratio = 1; ratio <= 4; ++ratio)
    for (int width : {1, 2, 7, 33}) {
      Row in = randomRow(rng, width, 0);
      Row expect;
      for (uint8_t v : in) expect.insert(expect.end(), ratio, v);
      EXPECT_EQ(runGuarded(size_t(width) * ratio,
                           [&](uint8_t* o) { upsampleReplicate(in.data(), width, ratio, o); }),
                expect)
          << "ratio " << ratio << " width " << width;
    }
}

// The kernels chained as a display decode does (inverse DCT of every block,
// smooth upsampling with the edge row standing in for the missing neighbour,
// colour conversion) must reproduce djpeg's bitmap of a stream written from
// known coefficients, for every 2:1 sampling.
struct SamplingCase {
  const char* name;
  int lumaH, lumaV;
};

class UpsampleOracle : public ::testing::TestWithParam<SamplingCase> {};

TEST_P(UpsampleOracle, KernelsChainedMatchDjpeg) {
  if (!test::haveTool("djpeg")) GTEST_SKIP() << "djpeg not installed";
  const SamplingCase& sc = GetParam();
  // The frame is whole MCUs in both directions, so each component plane is exactly the picture
  // divided by its ratio. For s420 the frame is 144 x 80 and the chroma planes are 72 x 40.
  const int mcusX = 9, mcusY = 5;
  test::CoefFrame frame;
  frame.width = mcusX * 8 * sc.lumaH;
  frame.height = mcusY * 8 * sc.lumaV;
  std::mt19937 rng(42);
  std::vector<std::vector<uint16_t>> quants;
  for (int c = 0; c < 3; ++c) {
    test::CoefComponent comp;
    comp.h = c == 0 ? sc.lumaH : 1;
    comp.v = c == 0 ? sc.lumaV : 1;
    comp.blocksWide = mcusX * comp.h;
    comp.blocksHigh = mcusY * comp.v;
    std::vector<uint16_t> q(64);
    for (int k = 0; k < 64; ++k) {
      // Steps grow with row plus column of the 8x8 table, by 2 for luma and 3 for chroma, reaching
      // at most 2+14*3 = 44. So each fits the byte kept in comp.quant, while inverseDct gets the
      // 16-bit copy.
      q[k] = static_cast<uint16_t>(2 + (k % 8 + k / 8) * (c == 0 ? 2 : 3));
      comp.quant[k] = static_cast<uint8_t>(q[k]);
    }
    comp.blocks.resize(size_t{64} * comp.blocksWide * comp.blocksHigh);
    for (size_t b = 0; b < comp.blocks.size() / 64; ++b)
      test::realisticBlock(rng, q.data(), &comp.blocks[b * 64], c == 0 ? 60 : 20);
    quants.push_back(q);
    frame.components.push_back(std::move(comp));
  }
  std::string path = test::tempDir() + "/chain.jpg";
  test::writeFile(path, test::writeCoefJpeg(frame));
  test::Bmp bmp = test::djpegBmp(path);
  ASSERT_EQ(bmp.width, frame.width);
  ASSERT_EQ(bmp.height, frame.height);

  // Sample planes of each component.
  std::vector<std::vector<uint8_t>> planes(3);
  for (int c = 0; c < 3; ++c) {
    const test::CoefComponent& comp = frame.components[c];
    // Each block's inverse DCT writes its 8x8 samples straight into the plane at block row by and
    // column bx, using w as the row stride.
    const int w = comp.blocksWide * 8;
    planes[c].resize(size_t(w) * comp.blocksHigh * 8);
    for (int by = 0; by < comp.blocksHigh; ++by)
      for (int bx = 0; bx < comp.blocksWide; ++bx)
        inverseDct(&comp.blocks[(size_t(by) * comp.blocksWide + bx) * 64], quants[c].data(),
                   &planes[c][size_t(by) * 8 * w + bx * 8], w);
  }
  // 24-bit BMP rows are padded to a multiple of 4 bytes; for instance, width 33 holds 99 bytes of
  // pixels in a stride of 100.
  const size_t stride = ((size_t(frame.width) * 24 + 31) / 32) * 4;
  std::vector<Row> rows(3, Row(frame.width));
  Row bgr(size_t(frame.width) * 3);
  int badRows = 0;
  for (int y = 0; y < frame.height; ++y) {
    for (int c = 0; c < 3; ++c) {
      const test::CoefComponent& comp = frame.components[c];
      const int w = comp.blocksWide * 8, h = comp.blocksHigh * 8;
      // rh and rv are 1 for luma; for chroma, which has factor 1, they are the luma factors, so
      // every upsampled row comes out frame.width samples wide.
      const int rh = sc.lumaH / comp.h, rv = sc.lumaV / comp.v;
      const int sy = y / rv;
      const uint8_t* cur = &planes[c][size_t(sy) * w];
      // In a 2:1 vertical case, odd output rows are the lower of their pair and blend with the
      // next sample row, while even rows blend with the previous one. Clamping makes the edge row
      // its own neighbour. For s420, y = 5 gives sy = 2 and ny = 3, y = 4 gives ny = 1, and y = 0
      // gives ny = 0.
      const bool lower = rv == 2 && y % 2 == 1;
      const int ny = std::clamp(lower ? sy + 1 : sy - 1, 0, h - 1);
      const uint8_t* nearer = &planes[c][size_t(ny) * w];
      if (rh == 1 && rv == 1)
        std::copy(cur, cur + w, rows[c].begin());
      else if (rh == 2 && rv == 1)
        upsampleH2V1Smooth(cur, w, rows[c].data());
      else if (rh == 1)
        upsampleH1V2Smooth(cur, nearer, w, rows[c].data(), lower);
      else
        upsampleH2V2Smooth(cur, nearer, w, rows[c].data(), lower);
    }
    convertYCbCrRow(rows[0].data(), rows[1].data(), rows[2].data(), frame.width, bgr.data());
    // BMP rows run bottom-up, so output row y is bitmap row height-1-y.
    const uint8_t* expect = &bmp.rows[size_t(frame.height - 1 - y) * stride];
    // Only the first three differing rows are reported, each by its first differing pixel and
    // byte, while badRows still counts every one of them.
    if (!std::equal(bgr.begin(), bgr.end(), expect) && ++badRows <= 3) {
      size_t i = std::mismatch(bgr.begin(), bgr.end(), expect).first - bgr.begin();
      ADD_FAILURE() << "row " << y << " differs first at pixel " << i / 3 << " byte " << i % 3
                    << ": ours " << int(bgr[i]) << ", djpeg " << int(expect[i]);
    }
  }
  EXPECT_EQ(badRows, 0);
}

// Each case name becomes the test's suffix; the luma factors give 4:4:4, 4:2:2, 4:4:0 and 4:2:0
// against chroma at 1x1.
INSTANTIATE_TEST_SUITE_P(Samplings, UpsampleOracle,
                         ::testing::Values(SamplingCase{"s444", 1, 1}, SamplingCase{"s422", 2, 1},
                                           SamplingCase{"s440", 1, 2}, SamplingCase{"s420", 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fnw
