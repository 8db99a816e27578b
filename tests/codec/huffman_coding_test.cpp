// The pieces of the encoder one by one: the bit writer's word flushing and
// byte stuffing, code tables from DHT contents, optimised tables at their
// limits, the progressive scan lists, restart markers and the error codes
// of a frame that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "codec/bit_writer.h"
#include "codec/frame_writer.h"
#include "codec/huffman_encoder.h"
#include "codec/huffman_optimiser.h"
#include "codec/scan_script.h"
#include "synthetic_blocks.h"

namespace fnw {
namespace {

// One bit at a time, the plainest way to write the same stream.
std::vector<uint8_t> referenceBits(const std::vector<std::pair<uint32_t, int>>& puts) {
  std::vector<uint8_t> out;
  int acc = 0, n = 0;
  auto bit = [&](int b) {
    acc = (acc << 1) | b;
    if (++n == 8) {
      out.push_back(static_cast<uint8_t>(acc));
      if (acc == 0xFF) out.push_back(0);
      acc = n = 0;
    }
  };
  for (auto [v, len] : puts)
    for (int i = len - 1; i >= 0; --i) bit((v >> i) & 1);
  while (n) bit(1);
  return out;
}

TEST(BitWriter, MatchesBitByBitWritingAcrossWordBoundaries) {
  std::mt19937 rng(17);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::pair<uint32_t, int>> puts;
    for (int i = 0; i < 2000; ++i) {
      int len = 1 + static_cast<int>(rng() % 32);
      // Many all-ones values, so that 0xFF bytes meet every byte position.
      uint32_t v = (rng() % 3 == 0) ? 0xFFFFFFFFu : rng();
      if (len < 32) v &= (1u << len) - 1;
      puts.push_back({v, len});
    }
    std::vector<uint8_t> bytes = {0xAB};  // what the stream holds already stays
    BitWriter w(bytes);
    for (auto [v, len] : puts) w.put(v, len);
    w.flushToByte();
    w.marker(0xD3);
    w.finish();
    std::vector<uint8_t> expected = {0xAB};
    std::vector<uint8_t> ref = referenceBits(puts);
    expected.insert(expected.end(), ref.begin(), ref.end());
    expected.push_back(0xFF);  // the marker itself is not stuffed
    expected.push_back(0xD3);
    ASSERT_EQ(bytes, expected) << "round " << round;
  }
}

TEST(BitWriter, PadsTheLastByteWithOnes) {
  std::vector<uint8_t> bytes;
  BitWriter w(bytes);
  w.put(0b101, 3);
  w.flushToByte();
  w.flushToByte();  // nothing pending: nothing added
  w.finish();
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xBF}));
}

HuffmanSpec spec(std::vector<int> counts, std::vector<int> symbols) {
  HuffmanSpec s;
  for (std::size_t i = 0; i < counts.size(); ++i) s.counts[i + 1] = static_cast<uint8_t>(counts[i]);
  for (std::size_t i = 0; i < symbols.size(); ++i) s.symbols[i] = static_cast<uint8_t>(symbols[i]);
  s.defined = true;
  return s;
}

TEST(DeriveTable, AssignsCanonicalCodesAndRefusesBrokenTables) {
  DerivedTable t;
  ASSERT_TRUE(deriveTable(standardDcLuminance(), true, t));
  EXPECT_EQ(t.size[0], 2);  // 00
  EXPECT_EQ(t.code[0], 0u);
  EXPECT_EQ(t.size[11], 9);  // 111111110
  EXPECT_EQ(t.code[11], 0x1FEu);
  ASSERT_TRUE(deriveTable(standardAcLuminance(), false, t));
  EXPECT_EQ(t.size[0xF0], 11);
  EXPECT_EQ(t.code[0xF0], 0x7F9u);

  struct Bad {
    const char* what;
    HuffmanSpec table;
    bool dc;
  };
  HuffmanSpec tooMany;
  tooMany.counts[16] = 255;
  tooMany.counts[15] = 2;
  const Bad bad[] = {
      {"code of all 1-bits", spec({2}, {0, 1}), false},
      {"codes overflow their length", spec({3}, {0, 1, 2}), false},
      {"DC symbol above 15", spec({1}, {16}), true},
      {"symbol listed twice", spec({0, 2}, {4, 4}), false},
      {"more than 256 symbols", tooMany, false},
  };
  for (const Bad& b : bad) EXPECT_FALSE(deriveTable(b.table, b.dc, t)) << b.what;
}

// Kraft sum of the lengths, in units of 2^-16; a complete code would reach 65536.
long kraft(const HuffmanSpec& s) {
  long sum = 0;
  for (int len = 1; len <= 16; ++len) sum += static_cast<long>(s.counts[len]) << (16 - len);
  return sum;
}

TEST(OptimalTable, OneUsedSymbolGetsOneBit) {
  SymbolCounts c{};
  c[0x42] = 1000;
  HuffmanSpec s;
  int code = 0;
  ASSERT_TRUE(buildOptimalTable(c, s, code));
  EXPECT_EQ(s.symbolCount(), 1);
  EXPECT_EQ(s.counts[1], 1);
  EXPECT_EQ(s.symbols[0], 0x42);
}

TEST(OptimalTable, SkewedStatisticsAreLimitedToSixteenBits) {
  // Doubling counts build the deepest possible tree: 25 symbols need codes
  // of up to 25 bits before the limit.
  SymbolCounts c{};
  for (int s = 0; s < 25; ++s) c[s] = 1u << s;
  HuffmanSpec s;
  int code = 0;
  ASSERT_TRUE(buildOptimalTable(c, s, code));
  EXPECT_EQ(s.symbolCount(), 25);
  EXPECT_GT(s.counts[16], 0);
  EXPECT_LT(kraft(s), 65536) << "a code of all 1-bits would be used";
  DerivedTable t;
  EXPECT_TRUE(deriveTable(s, false, t));
  // The most frequent symbol still has the one code of length 1.
  EXPECT_EQ(s.counts[1], 1);
  EXPECT_EQ(s.symbols[0], 24);
}

TEST(OptimalTable, CodeSizesBeyondThirtyTwoAreRefused) {
  // 1, 1, 2, 4, ... 2^31 and the pseudo-symbol: the rarest need 33 bits.
  SymbolCounts c{};
  c[0] = 1;
  for (int s = 1; s <= 32; ++s) c[s] = 1u << (s - 1);
  HuffmanSpec s;
  int code = 0;
  EXPECT_FALSE(buildOptimalTable(c, s, code));
  EXPECT_EQ(code, 21);
}

struct ScanListCase {
  ColourType colourSpace;
  int components;
  bool successive;
  int scans;
  bool anyRefinement;
};

TEST(ScanList, SizesFollowTheLayout) {
  const ScanListCase cases[] = {
      {ColourType::YCbCr, 3, true, 10, true},  {ColourType::YCbCr, 3, false, 7, false},
      {ColourType::Grey, 1, true, 6, true},    {ColourType::Grey, 1, false, 6, true},
      {ColourType::RGB, 3, true, 14, true},    {ColourType::CMYK, 4, false, 18, true},
      {ColourType::YCCK, 4, true, 18, true},   {ColourType::Unrecognised, 5, true, 30, true},
      {ColourType::YCbCr, 1, true, 6, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.colourSpace)) + "/" + std::to_string(c.components));
    std::vector<ScanInfo> list = progressiveScanList(c.colourSpace, c.components, c.successive);
    EXPECT_EQ(static_cast<int>(list.size()), c.scans);
    bool refinement = false;
    for (const ScanInfo& s : list) refinement |= s.ah != 0;
    EXPECT_EQ(refinement, c.anyRefinement);
    // Every AC scan holds one component; DC scans at most four.
    for (const ScanInfo& s : list) EXPECT_TRUE(s.ss == 0 ? s.count <= 4 : s.count == 1);
  }
  std::vector<ScanInfo> grey = progressiveScanList(ColourType::Grey, 1, true);
  const int expected[6][4] = {{0, 0, 0, 1}, {1, 5, 0, 2}, {6, 63, 0, 2}, {1, 63, 2, 1}, {0, 0, 1, 0}, {1, 63, 1, 0}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(grey[i].ss, expected[i][0]);
    EXPECT_EQ(grey[i].se, expected[i][1]);
    EXPECT_EQ(grey[i].ah, expected[i][2]);
    EXPECT_EQ(grey[i].al, expected[i][3]);
  }
  // Five components: one DC scan per component, first and refinement.
  std::vector<ScanInfo> five = progressiveScanList(ColourType::Unrecognised, 5, true);
  EXPECT_EQ(five[4].component[0], 4);
  EXPECT_EQ(five[4].ss, 0);
  EXPECT_EQ(five[5].ss, 1);
}

std::vector<uint8_t> encode(const EncodeJob& job, int* code = nullptr) {
  OutputBuffer out;
  int c = 0;
  bool ok = writeFrameAndScans(job, out, c);
  if (code) *code = c;
  return ok ? out.take() : std::vector<uint8_t>{};
}

// Markers in a stream, skipping stuffed zeros.
std::vector<uint8_t> markers(const std::vector<uint8_t>& f) {
  std::vector<uint8_t> m;
  for (std::size_t i = 0; i + 1 < f.size(); ++i)
    if (f[i] == 0xFF && f[i + 1] != 0) {
      m.push_back(f[i + 1]);
      if (f[i + 1] < 0xD0 || f[i + 1] > 0xD9) i += 2 + (f[i + 2] << 8 | f[i + 3]) - 1;
      else ++i;
    }
  return m;
}

TEST(RestartMarkers, OneMarkerBetweenConsecutiveMcuRows) {
  // 100 x 3 MCUs: DRI 100, RST0 and RST1, none after the last row.
  test::SyntheticPicture wide(800, 24, ColourType::Grey, {{1, 1, 1, 0, 0, 0}}, 2);
  std::vector<uint8_t> f = encode(wide.job({false, false, true, true}));
  EXPECT_EQ(markers(f), (std::vector<uint8_t>{0xDB, 0xC0, 0xC4, 0xC4, 0xDD, 0xDA, 0xD0, 0xD1, 0xD9}));
  const uint8_t driMarker[] = {0xFF, 0xDD};
  auto dri = std::search(f.begin(), f.end(), std::begin(driMarker), std::end(driMarker));
  ASSERT_NE(dri, f.end());
  EXPECT_EQ((dri[4] << 8) | dri[5], 100);

  // Ten rows of one MCU: the ninth marker is RST0 again.
  test::SyntheticPicture tall(8, 80, ColourType::Grey, {{1, 1, 1, 0, 0, 0}}, 2);
  std::vector<uint8_t> m = markers(encode(tall.job({false, false, true, true})));
  std::vector<uint8_t> rst(m.begin() + 6, m.end() - 1);
  EXPECT_EQ(rst, (std::vector<uint8_t>{0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD0}));

  // Without the option there is neither DRI nor RSTn.
  m = markers(encode(wide.job()));
  EXPECT_EQ(m, (std::vector<uint8_t>{0xDB, 0xC0, 0xC4, 0xC4, 0xDA, 0xD9}));
}

TEST(FrameWriterErrors, ReportTheSavePassCodes) {
  test::SyntheticPicture pic(40, 24, ColourType::YCbCr, test::ycbcrLayout(2, 2), 6);
  BlockArray tooSmall;
  tooSmall.allocate(1, 1);
  struct Case {
    const char* what;
    void (*change)(EncodeJob&, const BlockArray&);
    int code;
  };
  const Case cases[] = {
      {"zero width", [](EncodeJob& j, const BlockArray&) { j.width = 0; }, 18},
      {"no components", [](EncodeJob& j, const BlockArray&) { j.components.clear(); }, 18},
      {"too high", [](EncodeJob& j, const BlockArray&) { j.height = 65501; }, 23},
      {"precision 12", [](EncodeJob& j, const BlockArray&) { j.precision = 12; }, 9},
      {"eleven components",
       [](EncodeJob& j, const BlockArray&) { j.components.resize(11, j.components[1]); }, 14},
      {"sampling 5", [](EncodeJob& j, const BlockArray&) { j.components[0].h = 5; }, 11},
      {"quantisation table 4", [](EncodeJob& j, const BlockArray&) { j.components[1].quantTable = 4; }, 30},
      {"AC table 4", [](EncodeJob& j, const BlockArray&) { j.components[2].acTable = 4; }, 28},
      {"missing blocks", [](EncodeJob& j, const BlockArray&) { j.components[1].blocks = nullptr; }, 12},
      {"blocks too few", [](EncodeJob& j, const BlockArray& a) { j.components[0].blocks = &a; }, 12},
      {"five components in one scan",
       [](EncodeJob& j, const BlockArray&) {
         j.components.resize(5, j.components[1]);
       },
       14},
      {"eleven blocks in an MCU",
       [](EncodeJob& j, const BlockArray&) {
         // Three components of 2x2 and one of 1x1: 13 blocks.
         j.components[1] = j.components[0];
         j.components[1].id = 2;
         j.components[2] = j.components[0];
         j.components[2].id = 3;
         j.components.push_back(j.components[0]);
         j.components[3].id = 4;
         j.components[3].h = j.components[3].v = 1;
       },
       8},
      {"table 2 undefined", [](EncodeJob& j, const BlockArray&) { j.components[0].dcTable = 2; }, 4},
  };
  for (const Case& c : cases) {
    EncodeJob job = pic.job();
    c.change(job, tooSmall);
    int code = 0;
    EXPECT_TRUE(encode(job, &code).empty()) << c.what;
    EXPECT_EQ(code, c.code) << c.what;
  }
}

// Sequential coding allows AC category 10 and DC category 11; progressive
// scans code the values shifted right by Al (1 for DC, up to 2 for AC), so
// they fail only at larger values.
TEST(FrameWriterErrors, OutOfRangeCoefficientsFailTheRow) {
  struct Case {
    bool progressive;
    int ac;
    int dcBefore, dc;
  };
  const Case cases[] = {{false, 1024, 0, 0}, {false, 0, -1024, 1024},
                        {true, 4096, 0, 0},  {true, 0, -4096, 4095}};
  for (const Case& c : cases) {
    test::SyntheticPicture pic(16, 16, ColourType::Grey, {{1, 1, 1, 0, 0, 0}}, 6);
    int16_t* b = pic.plane(0).block(1, 1);
    if (c.ac) {
      b[kZigzagToNatural[9]] = static_cast<int16_t>(c.ac);
    } else {
      pic.plane(0).block(1, 0)[0] = static_cast<int16_t>(c.dcBefore);
      b[0] = static_cast<int16_t>(c.dc);
    }
    int code = 0;
    EXPECT_TRUE(encode(pic.job({false, c.progressive, true, false}), &code).empty());
    EXPECT_EQ(code, 13) << "progressive " << c.progressive << " ac " << c.ac;
  }
  // Just inside the limits, progressive coding succeeds.
  test::SyntheticPicture pic(16, 16, ColourType::Grey, {{1, 1, 1, 0, 0, 0}}, 6);
  pic.plane(0).block(1, 1)[kZigzagToNatural[9]] = 4095;
  EXPECT_FALSE(encode(pic.job({false, true, true, false})).empty());
}

}  // namespace
}  // namespace fnw
