/*
 * Checks the 8x8 inverse DCT that turns quantised coefficients into 64 clamped sample bytes. The
 * tests cover several things: closeness to a double-precision reference, exact flat output for
 * DC-only blocks, respect for the row stride, byte-for-byte agreement between the dispatched,
 * portable and vector forms, no AC term being skipped, and a match with djpeg's bitmap for the
 * same coefficients. runIdct writes packed rows, and rampQuant and flatQuant build the tables.
 * Every random test uses a fixed seed, so a failing iteration can be reproduced.
 */
#include "codec/idct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "codec/coef_jpeg.h"
#include "test_support.h"

namespace fnw {
namespace {

using Block = uint8_t[64];

// Stride 8 packs the rows, so out must hold 64 bytes.
void runIdct(const int16_t* coef, const uint16_t* quant, uint8_t* out) {
  inverseDct(coef, quant, out, 8);
}

void flatQuant(uint16_t q[64], uint16_t value) {
  for (int k = 0; k < 64; ++k) q[k] = value;
}

// A quantisation table of the usual shape: fine steps at low frequencies.
void rampQuant(uint16_t q[64], int scale) {
  // Integer division keeps each step small: with scale 10, u=3 and v=4 give 1+70/4 = 18; scale 0
  // gives a table of ones.
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) q[v * 8 + u] = static_cast<uint16_t>(1 + scale * (u + v) / 4);
}

TEST(InverseDct, WithinOneOfTheExactTransformOnRealisticBlocks) {
  std::mt19937 rng(1234);
  int16_t coef[64];
  uint16_t quant[64];
  Block out;
  // Scales cycle through 0..39, so the coarsest step is 1+39*14/4 = 137; every third block passes
  // 8 instead of 128 as the last argument to realisticBlock.
  for (int iter = 0; iter < 20000; ++iter) {
    rampQuant(quant, iter % 40);
    test::realisticBlock(rng, quant, coef, iter % 3 == 0 ? 8 : 128);
    runIdct(coef, quant, out);
    double deq[64], ref[64];
    // Dequantising in double hands the reference the exact products, so the only error left is the
    // transform's own rounding.
    for (int k = 0; k < 64; ++k) deq[k] = double(coef[k]) * quant[k];
    test::inverseDctDouble(deq, ref);
    for (int k = 0; k < 64; ++k) {
      // The reference gets the same level shift, rounding and 0..255 clamp as the output byte; a
      // tolerance of 1 allows for fixed-point rounding.
      double expect = std::clamp(std::round(ref[k] + 128), 0.0, 255.0);
      ASSERT_NEAR(out[k], expect, 1.0) << "block " << iter << " sample " << k;
    }
  }
}

// A block with only a DC term is flat at 128 + DC/8 rounded half up; values
// slightly out of range clamp, wildly wrong ones wrap through the low 10 bits.
TEST(InverseDct, DcOnlyBlocksAreFlat) {
  // Worked cases: 4/8 = 0.5 rounds up to 129, and -5/8 = -0.625 gives 127; 8*1023 gives 1023,
  // which read as a 10-bit signed value is -1 and so 127; 8*512 wraps to -512 and clamps to 0.
  struct Case {
    int dequantisedDc;
    int expected;
  } cases[] = {
      {0, 128},         {3, 128},        {4, 129},        {-4, 128},     {-5, 127},
      {1016, 255},      {-1024, 0},      {1020, 255},     {2000, 255},   {-1100, 0},
      {8 * 511, 255},   {8 * 512, 0},    {8 * 895, 0},    {8 * 896, 0},  {8 * 1023, 127},
      {8 * 1024, 128},  {-8 * 512, 0},   {-8 * 513, 255}, {8 * 100, 228}};
  int16_t coef[64] = {};
  uint16_t quant[64];
  for (const Case& c : cases) {
    // The same product from different coefficient and quantiser splits.
    for (int q : {1, 2, 4, 8}) {
      // Only splits where q divides the product are used: odd values run with q=1 alone, and 4
      // runs with q=1, 2 and 4.
      if (c.dequantisedDc % q != 0) continue;
      // The AC steps are 7 but every AC coefficient stays zero, so they add nothing; only quant[0]
      // matters.
      flatQuant(quant, 7);
      quant[0] = static_cast<uint16_t>(q);
      // The largest magnitude here is 8*1024/1 = 8192, well inside int16.
      coef[0] = static_cast<int16_t>(c.dequantisedDc / q);
      Block out;
      runIdct(coef, quant, out);
      for (int k = 0; k < 64; ++k)
        ASSERT_EQ(out[k], c.expected) << "dc " << c.dequantisedDc << " q " << q << " at " << k;
    }
  }
}

TEST(InverseDct, HonoursTheOutputStride) {
  std::mt19937 rng(5);
  int16_t coef[64];
  uint16_t quant[64];
  rampQuant(quant, 10);
  test::realisticBlock(rng, quant, coef);
  Block packed;
  runIdct(coef, quant, packed);
  uint8_t wide[8 * 21];
  // 0xA5 in the 13 columns past each row shows any byte written outside the block.
  std::memset(wide, 0xA5, sizeof wide);
  // Stride 21 is no multiple of 8, so no row after the first starts on an 8-byte boundary.
  inverseDct(coef, quant, wide, 21);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 21; ++c) {
      uint8_t got = wide[r * 21 + c];
      if (c < 8)
        EXPECT_EQ(got, packed[r * 8 + c]);
      else
        EXPECT_EQ(got, 0xA5) << "wrote outside the block at row " << r << " col " << c;
    }
}

// Blocks at the extremes of both input types: must be free of undefined
// behaviour (the sanitizer build checks that) and give the same bytes on every
// code path.
TEST(InverseDct, ExtremeInputsAreDefinedAndConsistent) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> pick(0, 3);
  // The rows mix the int16 extremes; with step 65535, 32767*65535 = 2147385345 and -32768*65535 =
  // -2147450880, both close to the int32 limits.
  int16_t patterns[][4] = {{32767, 32767, 32767, 32767},
                           {-32768, -32768, -32768, -32768},
                           {32767, -32768, 32767, -32768},
                           {-32768, 0, 0, 32767}};
  for (auto& p : patterns) {
    for (int variant = 0; variant < 4; ++variant) {
      int16_t coef[64];
      uint16_t quant[64];
      for (int k = 0; k < 64; ++k) {
        // Variant 0 repeats the pattern every four coefficients; the other variants draw each
        // coefficient at random from the pattern.
        coef[k] = variant == 0 ? p[k % 4] : p[pick(rng)];
        quant[k] = variant == 3 ? static_cast<uint16_t>(1 + k) : 65535;
      }
      Block fast, plain;
      inverseDct(coef, quant, fast, 8);
      // The dispatched result must equal the portable one byte for byte, whichever path dispatch
      // takes.
      portable::inverseDct(coef, quant, plain, 8);
      ASSERT_EQ(0, std::memcmp(fast, plain, 64));
    }
  }
}

// Every vector form must equal the plain one, also near the edge of the
// range it handles itself (beyond it, it hands the block over).
using VectorIdctFn = bool (*)(const int16_t*, const uint16_t*, uint8_t*, std::ptrdiff_t);

// Lists only the forms compiled in; AVX2 is also checked against the running CPU. Without SSE2 the
// list is empty and only dispatch is compared.
std::vector<std::pair<std::string, VectorIdctFn>> vectorForms() {
  std::vector<std::pair<std::string, VectorIdctFn>> forms;
#ifdef __SSE2__
  forms.emplace_back("sse2", detail::inverseDctSse2);
#ifdef FNW_HAVE_AVX2_CLONES
  if (cpuHasAvx2()) forms.emplace_back("avx2", detail::inverseDctAvx2);
#endif
#endif
  return forms;
}

TEST(InverseDct, VectorAndPlainVersionsAgree) {
  std::mt19937 rng(77);
  // Kinds 0 to 3 widen the coefficient range in steps; kinds 4 and 5 use full-range coefficients
  // with full-range steps, zero included.
  std::uniform_int_distribution<int> any16(-32768, 32767), small(-60, 60), which(0, 5),
      qsmall(1, 255), qany(0, 65535), density(0, 63);
  auto forms = vectorForms();
  int handled = 0, handedOver = 0;
  for (int iter = 0; iter < 60000; ++iter) {
    int16_t coef[64] = {};
    uint16_t quant[64];
    int kind = which(rng);
    int keep = density(rng);
    for (int k = 0; k < 64; ++k) {
      quant[k] = static_cast<uint16_t>(kind >= 4 ? qany(rng) : qsmall(rng));
      // A fresh draw must not exceed keep, so keep 0 fills about one coefficient in 64 and keep 63
      // fills all of them; quant is drawn first so every entry gets a step.
      if (density(rng) > keep) continue;
      switch (kind) {
        case 0: coef[k] = static_cast<int16_t>(small(rng)); break;
        case 1: coef[k] = static_cast<int16_t>(small(rng) * 4); break;
        case 2: coef[k] = static_cast<int16_t>(any16(rng) >> 4); break;
        default: coef[k] = static_cast<int16_t>(any16(rng)); break;
      }
    }
    Block plain, dispatched;
    portable::inverseDct(coef, quant, plain, 8);
    inverseDct(coef, quant, dispatched, 8);
    ASSERT_EQ(0, std::memcmp(dispatched, plain, 64)) << "iteration " << iter << " kind " << kind;
    for (auto& [name, fn] : forms) {
      Block vec;
      // Prefilling 0x77 exposes bytes a vector form left unwritten when it claims the block.
      std::memset(vec, 0x77, 64);
      // False means the form handed the block over; its output is then ignored.
      if (fn(coef, quant, vec, 8)) {
        ++handled;
        ASSERT_EQ(0, std::memcmp(vec, plain, 64)) << name << " iteration " << iter << " kind " << kind;
      } else {
        ++handedOver;
      }
    }
  }
  // On builds without vector forms both counters stay at zero, so the thresholds are skipped.
  if (!forms.empty()) {
    // Both outcomes must have been exercised for the comparison to mean much.
    EXPECT_GT(handled, 1000);
    EXPECT_GT(handedOver, 1000);
  }
}

// A block with the DC and one other term, at every position: no term may be
// overlooked by the all-AC-zero shortcuts.
TEST(InverseDct, EverySingleTermCounts) {
  uint16_t quant[64];
  rampQuant(quant, 6);
  for (int k = 1; k < 64; ++k) {
    for (int value : {-9, 1, 40}) {
      int16_t coef[64] = {};
      // Only the value-1 runs carry a DC of 12, so both a DC and an AC term are present.
      coef[0] = static_cast<int16_t>(value == 1 ? 12 : 0);
      coef[k] = static_cast<int16_t>(value);
      Block fast, plain;
      inverseDct(coef, quant, fast, 8);
      portable::inverseDct(coef, quant, plain, 8);
      ASSERT_EQ(0, std::memcmp(fast, plain, 64)) << "term " << k << " value " << value;
      bool flat = std::all_of(plain, plain + 64, [&](uint8_t v) { return v == plain[0]; });
      // A dequantised term of at least 40 must change the picture: value 40 always qualifies,
      // while value 1 at k=1 has step 1+6/4 = 2, gives 2 and is not checked.
      EXPECT_FALSE(flat && std::abs(value * quant[k]) >= 40) << "term " << k << " was ignored";
    }
  }
}

// djpeg decodes a greyscale stream built from known coefficients; our blocks
// must match its bitmap byte for byte.
TEST(InverseDct, MatchesDjpegOnKnownCoefficients) {
  // With djpeg missing, the test is skipped rather than failed.
  if (!test::haveTool("djpeg")) GTEST_SKIP() << "djpeg not installed";
  constexpr int kBlocksWide = 32, kBlocksHigh = 24;
  test::CoefFrame frame;
  frame.width = kBlocksWide * 8;
  frame.height = kBlocksHigh * 8;
  test::CoefComponent grey;
  grey.blocksWide = kBlocksWide;
  grey.blocksHigh = kBlocksHigh;
  uint16_t quant[64];
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      // The largest entry, at u=v=7, is 1+42+4 = 47, so the table also fits the 8-bit table
      // written into the stream.
      quant[v * 8 + u] = static_cast<uint16_t>(1 + 3 * (u + v) + (u * v) % 5);
      grey.quant[v * 8 + u] = static_cast<uint8_t>(quant[v * 8 + u]);
    }
  std::mt19937 rng(2024);
  grey.blocks.resize(size_t{64} * kBlocksWide * kBlocksHigh);
  for (int b = 0; b < kBlocksWide * kBlocksHigh; ++b) {
    int16_t* blk = &grey.blocks[size_t(b) * 64];
    test::realisticBlock(rng, quant, blk, b % 4 == 0 ? 4 : 128);
    if (b % 7 == 0)  // a DC-only block now and then
      for (int k = 1; k < 64; ++k) blk[k] = 0;
  }
  frame.components.push_back(grey);
  std::string path = test::tempDir() + "/idct.jpg";
  test::writeFile(path, test::writeCoefJpeg(frame));
  test::Bmp bmp = test::djpegBmp(path, "-rgb");
  ASSERT_EQ(bmp.width, frame.width);
  ASSERT_EQ(bmp.height, frame.height);
  // BMP rows are padded to 4 bytes; 256 pixels * 3 bytes = 768 bytes, already a multiple of 4.
  const size_t stride = ((size_t(frame.width) * 24 + 31) / 32) * 4;
  int mismatches = 0;
  for (int b = 0; b < kBlocksWide * kBlocksHigh; ++b) {
    Block out;
    runIdct(&grey.blocks[size_t(b) * 64], quant, out);
    int bx = b % kBlocksWide, by = b / kBlocksWide;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        int py = by * 8 + y, px = bx * 8 + x;
        // BMP rows run bottom-up, so image row py lives at stored row height-1-py; only the first
        // byte of each pixel is compared.
        const uint8_t* pix = &bmp.rows[size_t(frame.height - 1 - py) * stride + size_t(px) * 3];
        // Every mismatch is counted, but only the first nine are reported, to keep the log short.
        if (pix[0] != out[y * 8 + x] && ++mismatches < 10)
          ADD_FAILURE() << "block " << b << " (" << x << "," << y << "): djpeg " << int(pix[0])
                        << " ours " << int(out[y * 8 + x]);
      }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace fnw
