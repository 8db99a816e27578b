// Damaged and unusual entropy-coded data: truncation, restart markers,
// progressive parameter checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "codec/open_picture.h"
#include "decode_roads.h"
#include "jpeg_segments.h"
#include "res/string_table.h"
#include "test_support.h"

namespace fnw {
namespace {

struct Result {
  bool ok = false;
  std::vector<std::string> messages;
  PixelImage bitmap;
};

Result decode(std::vector<uint8_t> file) {
  file.push_back(0xFF);
  file.push_back(0xD9);
  Result r;
  CollectingSink sink;
  OpenImage image;
  image.jpegBuffer = std::move(file);
  r.ok = openPicture(image, "", false, sink);
  r.messages = sink.messages;
  r.bitmap = std::move(image.bitmap);
  return r;
}

std::vector<std::string> only(int id) { return {std::string(stringText(id))}; }

bool rowsEqual(const PixelImage& a, const PixelImage& b, int from, int to) {
  for (int y = from; y < to; ++y)
    if (std::memcmp(a.row(y), b.row(y), static_cast<std::size_t>(a.width) * 3) != 0) return false;
  return true;
}

TEST(EntropyDecoder, TruncatedScanShowsTopPartAndMidGreyBelow) {
  std::vector<uint8_t> f = test::readFile(test::fixture("s2x2_320x240.jpg"));
  Result full = decode(f);
  ASSERT_TRUE(full.ok);
  std::size_t sos = 0;
  for (std::size_t i = 0; i + 1 < f.size(); ++i)
    if (f[i] == 0xFF && f[i + 1] == 0xDA) sos = i;
  f.resize(sos + (f.size() - sos) / 2);
  Result cut = decode(f);
  ASSERT_TRUE(cut.ok);
  EXPECT_EQ(cut.messages, only(228));
  EXPECT_TRUE(rowsEqual(full.bitmap, cut.bitmap, 0, 64));
  for (int y = 224; y < 240; ++y)
    for (int x = 0; x < 320 * 3; ++x) ASSERT_EQ(cut.bitmap.row(y)[x], 128) << "row " << y;
}

TEST(EntropyDecoder, RestartMarkerOneAheadLosesAnIntervalThenResynchronises) {
  std::vector<uint8_t> f = test::readFile(test::fixture("s2x2_rst1.jpg"));  // a restart per MCU row
  Result full = decode(f);
  ASSERT_TRUE(full.ok);
  ASSERT_TRUE(full.messages.empty());
  // Renumber the second restart marker (RST1 -> RST2).
  int seen = 0;
  for (std::size_t i = 0; i + 1 < f.size(); ++i) {
    if (f[i] == 0xFF && f[i + 1] >= 0xD0 && f[i + 1] <= 0xD7 && seen++ == 1) {
      ASSERT_EQ(f[i + 1], 0xD1);
      f[i + 1] = 0xD2;
      break;
    }
  }
  Result bad = decode(f);
  ASSERT_TRUE(bad.ok);
  ASSERT_FALSE(bad.messages.empty());
  EXPECT_EQ(bad.messages[0], stringText(258));
  EXPECT_TRUE(rowsEqual(full.bitmap, bad.bitmap, 0, 24));      // MCU rows 0 and 1 (minus smoothing)
  EXPECT_FALSE(rowsEqual(full.bitmap, bad.bitmap, 32, 48));    // row 2 lost
  EXPECT_TRUE(rowsEqual(full.bitmap, bad.bitmap, 72, 93));     // resynchronised
}

TEST(EntropyDecoder, RestartIntervalsInBlocksDecodeCleanly) {
  for (const char* name : {"s1x1_rst1b.jpg", "s2x2_rst1b.jpg", "s4x1_rst1b.jpg"}) {
    Result r = decode(test::readFile(test::fixture(name)));
    EXPECT_TRUE(r.ok) << name;
    EXPECT_TRUE(r.messages.empty()) << name;
  }
}

// Progressive parameter checks, by editing the scan headers of a cjpeg
// progressive file.
struct ScanEdit {
  const char* name;
  void (*edit)(std::vector<test::Segment>&);
  bool decodes;
  int code;
};

int firstAcScan(const std::vector<test::Segment>& s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i].marker == 0xDA && s[i].body[0] == 1 && s[i].body[3] != 0) return static_cast<int>(i);
  return -1;
}
int firstDcScan(const std::vector<test::Segment>& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto& b = s[i].body;
    if (s[i].marker == 0xDA && b[1 + 2 * b[0]] == 0) return static_cast<int>(i);
  }
  return -1;
}

const ScanEdit kScanEdits[] = {
    {"AlFourteen",
     [](std::vector<test::Segment>& s) {
       auto& b = s[static_cast<std::size_t>(firstAcScan(s))].body;
       b[5] = 14;
     },
     false, 229},
    {"AcScanWithTwoComponents",
     [](std::vector<test::Segment>& s) {
       auto& b = s[static_cast<std::size_t>(firstAcScan(s))].body;
       b = {2, 1, 0x00, 2, 0x11, b[3], b[4], b[5]};
     },
     false, 229},
    {"DcScanWithSeNonZero",
     [](std::vector<test::Segment>& s) {
       auto& b = s[static_cast<std::size_t>(firstDcScan(s))].body;
       b[2 + 2 * b[0]] = 5;
     },
     false, 229},
    {"AcScanBeforeAnyDcScan",
     [](std::vector<test::Segment>& s) {
       int ac = firstAcScan(s);
       test::Segment scan = s[static_cast<std::size_t>(ac)];
       s.erase(s.begin() + ac);
       s.insert(s.begin() + firstDcScan(s), scan);
     },
     true, 230},
};

void PrintTo(const ScanEdit& c, std::ostream* os) { *os << c.name; }

class ProgressiveChecks : public ::testing::TestWithParam<ScanEdit> {};

TEST_P(ProgressiveChecks, CodeAndOutcome) {
  auto segs = test::splitSegments(test::readFile(test::fixture("s2x2_prog.jpg")));
  ASSERT_GE(firstAcScan(segs), 0);
  GetParam().edit(segs);
  Result r = decode(test::joinSegments(segs));
  EXPECT_EQ(r.ok, GetParam().decodes);
  ASSERT_FALSE(r.messages.empty());
  EXPECT_EQ(r.messages.back(), stringText(GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(Edits, ProgressiveChecks, ::testing::ValuesIn(kScanEdits),
                         [](const ::testing::TestParamInfo<ScanEdit>& i) { return std::string(i.param.name); });

TEST(EntropyDecoder, EveryPrefixOfAStreamDecodesOrFailsCleanly) {
  // Sanitizer builds make this a check that no cut leads outside the data.
  for (const char* name : {"s2x2_33x17.jpg", "s2x1_prog.jpg", "s1x1_rst1.jpg"}) {
    std::vector<uint8_t> f = test::readFile(test::fixture(name));
    for (std::size_t n = 0; n < f.size(); n += (n < 400 ? 1 : 7)) {
      Result r = decode(std::vector<uint8_t>(f.begin(), f.begin() + static_cast<long>(n)));
      if (r.ok) {
        EXPECT_FALSE(r.bitmap.empty());
      }
    }
  }
}

TEST(EntropyDecoder, FlippedBytesNeverCrash) {
  std::vector<uint8_t> f = test::readFile(test::fixture("s2x2_prog.jpg"));
  uint32_t seed = 12345;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> g = f;
    for (int k = 0; k < 4; ++k) {
      seed = seed * 1103515245u + 12345u;
      g[(seed >> 8) % g.size()] ^= static_cast<uint8_t>(1u << ((seed >> 4) & 7));
    }
    decode(g);
  }
}

// Invalid Huffman codes: two stuffed 0xFF data bytes (sixteen 1 bits, no
// code of any standard or cjpeg-optimised table) written over the middle of
// each scan's data. A code counts as invalid once its 17th bit is read, and
// the damaged data after it must decode bit for bit as in the portable
// reference decoder: the display bitmap as JSIMD_FORCENONE=1 djpeg writes
// it, the coefficients (save passes, and DC-only thumbnails of the large
// picture) as jpegtran copies them.
struct DamagedFile {
  const char* fixture;
  bool grey;
  bool display;  // compare the display bitmap (too slow for the large one)
};

const DamagedFile kDamagedFiles[] = {
    {"s2x2_127x93.jpg", false, true}, {"s1x1_rst1.jpg", false, true},     {"s2x2_prog.jpg", false, true},
    {"grey_prog.jpg", true, true},    {"large_444_prog.jpg", false, false},
};

// Offset of four bytes in [begin, end) near its middle with no 0xFF among
// them or just before them; 0 when there is none.
std::size_t damageSpot(const std::vector<uint8_t>& f, std::size_t begin, std::size_t end) {
  for (std::size_t at = begin + (end - begin) / 2; at + 4 < end; ++at) {
    bool clear = true;
    for (std::size_t i = at - 1; i < at + 4; ++i) clear = clear && f[i] != 0xFF;
    if (clear) return at;
  }
  return 0;
}

TEST(EntropyDecoder, InvalidHuffmanCodesDecodeAsThePortableReference) {
  const std::string dir = test::tempDir();
  int compared = 0;
  for (const DamagedFile& d : kDamagedFiles) {
    const std::vector<uint8_t> f = test::readFile(test::fixture(d.fixture));
    std::size_t at = 0;
    for (const test::Segment& s : test::splitSegments(f)) {
      at += 2 + (s.hasLength ? 2 + s.body.size() : 0);
      const std::size_t begin = at;
      at += s.data.size();
      if (s.marker != 0xDA || s.data.size() < 16) continue;
      const std::size_t spot = damageSpot(f, begin, at);
      if (spot == 0) continue;
      std::vector<uint8_t> g = f;
      const uint8_t ones[] = {0xFF, 0x00, 0xFF, 0x00};
      std::copy(std::begin(ones), std::end(ones), g.begin() + static_cast<long>(spot));
      const std::string trace = std::string(d.fixture) + " damaged at " + std::to_string(spot);
      CoefficientImage ours;
      if (test::coefficientRead(g, &ours).code != msg::kHuffmanCode) continue;  // every code still valid
      const std::string path = dir + "/damaged.jpg";
      test::writeFile(path, g);

      if (d.display) {
        const Result r = decode(g);
        ASSERT_TRUE(r.ok) << trace;
        const test::Bmp expected = test::portableDjpegBmp(path, d.grey ? "-rgb" : "");
        ASSERT_GT(expected.width, 0) << trace;
        EXPECT_TRUE(r.bitmap.bytes == expected.rows) << trace;
      }
      const std::vector<uint8_t> copy = test::jpegtranCopy(path);
      if (!copy.empty()) {
        CoefficientImage theirs;
        ASSERT_TRUE(test::coefficientRead(copy, &theirs).ok) << trace;
        EXPECT_EQ(test::firstBlockDifference(ours, theirs), "") << trace;
        DecodeOutput thumb, reference;
        test::thumbnailDecode(g, true, &thumb);
        test::thumbnailDecode(copy, true, &reference);
        EXPECT_TRUE(thumb.bitmap.bytes == reference.bitmap.bytes) << trace;
      }
      ++compared;
    }
  }
  EXPECT_GE(compared, 15);
}

}  // namespace
}  // namespace fnw
