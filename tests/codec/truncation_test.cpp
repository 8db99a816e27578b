// Files cut short decode as far as their data reaches, on every road: the
// display decode, the thumbnail decode and the coefficient read of a save
// pass give the picture so far with warning 228, also when the cut falls in
// the header of a later scan or exactly between two scans.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "decode_roads.h"
#include "jpeg_segments.h"
#include "res/string_table.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::Outcome;

struct Road {
  const char* name;
  std::function<Outcome(const std::vector<uint8_t>&)> decode;
};

const std::vector<Road>& roads() {
  static const std::vector<Road> all = {
      {"display", [](const std::vector<uint8_t>& f) { return test::displayDecode(f); }},
      {"thumbnail", [](const std::vector<uint8_t>& f) { return test::thumbnailDecode(f, true); }},
      {"coefficients", [](const std::vector<uint8_t>& f) { return test::coefficientRead(f); }},
  };
  return all;
}

// Where each scan's entropy-coded data lies in the file: [begin, end).
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

std::vector<Span> scanData(const std::vector<uint8_t>& file) {
  std::vector<Span> spans;
  std::size_t at = 0;
  for (const test::Segment& s : test::splitSegments(file)) {
    at += 2 + (s.hasLength ? 2 + s.body.size() : 0);
    if (s.marker == 0xDA) spans.push_back({at, at + s.data.size()});
    at += s.data.size();
  }
  return spans;
}

std::vector<uint8_t> prefix(const std::vector<uint8_t>& file, std::size_t n) {
  return {file.begin(), file.begin() + static_cast<long>(n)};
}

// Every cut from the end of the first scan's data on: inside later scans'
// data, inside their DHT and SOS segments, between two scans. Before the end
// of the last scan's data something is missing, so every road warns 228;
// after it the picture is whole and nothing is said.
TEST(Truncation, EveryCutAfterTheFirstScanGivesThePictureSoFar) {
  const std::vector<uint8_t> file = test::readFile(test::fixture("cut_prog.jpg"));
  const std::vector<Span> scans = scanData(file);
  ASSERT_GE(scans.size(), 6u);
  ASSERT_EQ(test::joinSegments(test::splitSegments(file)), file);
  int faults = 0;
  int cuts = 0;
  for (std::size_t n = scans.front().end; n < file.size(); ++n, ++cuts) {
    const std::vector<uint8_t> cut = prefix(file, n);
    const int expected = n < scans.back().end ? msg::kDataInterrupted : 0;
    for (const Road& road : roads()) {
      const Outcome o = road.decode(cut);
      if (o.ok && o.code == expected) continue;
      if (++faults <= 10)
        ADD_FAILURE() << road.name << " road, file cut to " << n << " bytes: picture " << o.ok << ", code "
                      << o.code << " (expected a picture and " << expected << ")";
    }
  }
  EXPECT_EQ(faults, 0) << "of " << cuts << " cuts on " << roads().size() << " roads";
}

// Cut exactly where a scan's data ends (the next scan's DHT or SOS is gone
// whole, as is EOI): the scans after it are missing, and the whole file
// warns on no road. A sequential stream with one scan per component misses
// the components no scan named. A DC-only thumbnail (of a picture wider than
// 672) passes over the AC scans by searching for the next marker, which says
// 255 before anything else once it has passed over one.
struct BetweenScans {
  const char* fixture;
  std::size_t scans;  // at least
  bool dcOnlyThumbnail;
};

int expectedCode(const BetweenScans& c, const Road& road, std::size_t scansKept, bool whole) {
  if (c.dcOnlyThumbnail && std::string(road.name) == "thumbnail" && scansKept > 1) return msg::kExtraData;
  return whole ? 0 : msg::kDataInterrupted;
}

class CutBetweenScans : public ::testing::TestWithParam<BetweenScans> {};

TEST_P(CutBetweenScans, WarnsThatScansAreMissing) {
  const std::vector<uint8_t> file = test::readFile(test::fixture(GetParam().fixture));
  const std::vector<Span> scans = scanData(file);
  ASSERT_GE(scans.size(), GetParam().scans);
  for (std::size_t i = 0; i + 1 < scans.size(); ++i) {
    const std::vector<uint8_t> cut = prefix(file, scans[i].end);
    for (const Road& road : roads()) {
      const Outcome o = road.decode(cut);
      EXPECT_TRUE(o.ok) << road.name << ", cut after scan " << i;
      EXPECT_EQ(o.code, expectedCode(GetParam(), road, i + 1, false)) << road.name << ", cut after scan " << i;
    }
  }
  for (const Road& road : roads()) {
    const Outcome o = road.decode(file);
    EXPECT_TRUE(o.ok) << road.name;
    EXPECT_EQ(o.code, expectedCode(GetParam(), road, scans.size(), true)) << road.name;
  }
}

const BetweenScans kBetweenScans[] = {
    {"cut_prog.jpg", 6, false},
    {"large_444_prog.jpg", 5, true},  // 1400 x 900, all DC in its first scan
    {"noninterleaved.jpg", 3, false},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, CutBetweenScans, ::testing::ValuesIn(kBetweenScans),
                         [](const ::testing::TestParamInfo<BetweenScans>& i) {
                           std::string n = i.param.fixture;
                           return n.substr(0, n.find('.'));
                         });

// The coefficients read from a cut file are the ones libjpeg reads from it:
// jpegtran's copy of the cut file holds them. jpegtran refuses some cuts
// inside a DHT or SOS segment, whose tail it reads as tables.
TEST(Truncation, CoefficientsOfACutFileAreJpegtransReading) {
  const std::vector<uint8_t> file = test::readFile(test::fixture("cut_prog.jpg"));
  const std::vector<Span> scans = scanData(file);
  ASSERT_FALSE(scans.empty());
  const std::string path = test::tempDir() + "/cut.jpg";
  int compared = 0;
  for (std::size_t n = scans.front().end; n < file.size(); n += 4) {
    const std::vector<uint8_t> cut = prefix(file, n);
    test::writeFile(path, cut);
    const std::vector<uint8_t> copy = test::jpegtranCopy(path);
    if (copy.empty()) continue;
    CoefficientImage ours, theirs;
    ASSERT_TRUE(test::coefficientRead(cut, &ours).ok) << n;
    ASSERT_TRUE(test::coefficientRead(copy, &theirs).ok) << n;
    EXPECT_EQ(test::firstBlockDifference(ours, theirs), "") << "cut to " << n;
    ++compared;
  }
  EXPECT_GE(compared, 100);
}

// A sequential stream cut in a segment after its only scan: the picture is
// whole, and the cut is still said.
TEST(Truncation, SequentialStreamCutInASegmentAfterItsScan) {
  std::vector<uint8_t> file = test::readFile(test::fixture("s2x2_33x17.jpg"));
  ASSERT_EQ(file[file.size() - 1], 0xD9);
  file.resize(file.size() - 2);  // no EOI
  DecodeOutput whole;
  ASSERT_TRUE(test::displayDecode(file, &whole).ok);
  file.insert(file.end(), {0xFF, 0xC4, 0x00, 0x1F, 0x00, 0x00, 0x01});  // a DHT cut short
  for (const Road& road : roads()) {
    const Outcome o = road.decode(file);
    EXPECT_TRUE(o.ok) << road.name;
    EXPECT_EQ(o.code, msg::kDataInterrupted) << road.name;
  }
  DecodeOutput cut;
  test::displayDecode(file, &cut);
  EXPECT_TRUE(cut.bitmap.bytes == whole.bitmap.bytes);
}

}  // namespace
}  // namespace fnw
