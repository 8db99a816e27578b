// Inputs that the decode_stream fuzz target (or the review of what it found)
// showed to crash, hang or trip a sanitizer. Each goes down every road the
// fuzz target takes: display decode, thumbnail and coefficient reading, and
// must end in a picture or in the reader's code. Several of these only fail
// visibly under the sanitizer build, which CI runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codec/coefficient_reader.h"
#include "codec/decode_stream.h"
#include "codec/message_sink.h"
#include "codec/open_picture.h"
#include "codec/reader_context.h"
#include "decode_roads.h"
#include "jpeg_segments.h"
#include "res/string_table.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::appendU16;
using test::Segment;
using test::streamStart;
using test::withEoi;
using Segments = std::vector<Segment>;
using test::coefficientRead;
using test::displayDecode;
using test::Outcome;
using test::thumbnailDecode;

// A three-component frame whose only scan names the second component, while
// the first names quantisation table 200, which nothing ever checks.
std::vector<uint8_t> firstComponentNeverScanned() {
  std::vector<uint8_t> o = streamStart(0xC0, 16, 16, {1, 0x11, 200, 2, 0x11, 0, 3, 0x11, 0});
  o.insert(o.end(), {0xFF, 0xDA});
  appendU16(o, 8);
  o.insert(o.end(), {1, 2, 0x00, 0, 63, 0});
  o.insert(o.end(), 8, 0);
  return o;
}

// A one-component baseline stream in which every block is the same 17 bits:
// a 1-bit DC code for size 15, the 15 magnitude bits of +32767 and a 1-bit
// end of block. So block k has the DC value (k + 1) * 32767, taken modulo
// 2^16 as a coefficient holds it.
std::vector<uint8_t> maximalDcRamp(int width, int height) {
  std::vector<uint8_t> o = streamStart(0xC0, width, height);
  o.insert(o.end(), {0xFF, 0xC4});
  appendU16(o, 2 + 2 * 18);
  for (uint8_t tableClass : {uint8_t{0x00}, uint8_t{0x10}}) {
    o.push_back(tableClass);
    o.push_back(1);  // one code of length 1
    o.insert(o.end(), 15, 0);
    o.push_back(tableClass == 0 ? 15 : 0x00);  // DC size 15; AC end of block
  }
  o.insert(o.end(), {0xFF, 0xDA});
  appendU16(o, 8);
  o.insert(o.end(), {1, 1, 0x00, 0, 63, 0});

  const long blocks = static_cast<long>((width + 7) / 8) * ((height + 7) / 8);
  uint32_t acc = 0;
  int n = 0;
  auto put = [&](uint32_t bits, int count) {
    acc = (acc << count) | bits;
    n += count;
    while (n >= 8) {
      const uint8_t byte = static_cast<uint8_t>(acc >> (n - 8));
      o.push_back(byte);
      if (byte == 0xFF) o.push_back(0);
      n -= 8;
      acc &= (1u << n) - 1;
    }
  };
  for (long k = 0; k < blocks; ++k) put(0x7FFF << 1, 17);  // 0, fifteen 1s, 0
  if (n != 0) put((1u << (8 - n)) - 1, 8 - n);
  return o;
}

// A progressive one-component frame followed by `scans` DC scans of one
// data byte each: a few kilobytes that name the whole frame many times over.
std::vector<uint8_t> manyShortScans(int size, int scans, int restartInterval) {
  std::vector<uint8_t> o = streamStart(0xC2, size, size);
  if (restartInterval != 0) {
    o.insert(o.end(), {0xFF, 0xDD, 0x00, 0x04});
    appendU16(o, restartInterval);
  }
  for (int i = 0; i < scans; ++i) {
    o.insert(o.end(), {0xFF, 0xDA});
    appendU16(o, 8);
    o.insert(o.end(), {1, 1, 0x00, 0, 0, 0, 0x00});
  }
  return o;
}

struct RegressionCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  bool decodes;   // display and coefficient roads
  int code;       // reader code left by the display decode
};

Segments fixtureSegments(const char* name) {
  return test::splitSegments(test::readFile(test::fixture(name)));
}

// Inserts raw bytes (a segment with whatever length field it claims) in
// front of the segment with `marker`.
std::vector<uint8_t> withRawBytesBefore(const char* fixtureName, uint8_t marker,
                                        const std::vector<uint8_t>& raw) {
  Segments segs = fixtureSegments(fixtureName);
  const int at = test::findSegment(segs, marker);
  Segments head(segs.begin(), segs.begin() + at);
  Segments tail(segs.begin() + at, segs.end());
  std::vector<uint8_t> out = test::joinSegments(head);
  out.insert(out.end(), raw.begin(), raw.end());
  const std::vector<uint8_t> rest = test::joinSegments(tail);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

std::vector<uint8_t> fixtureBytes(const char* name) { return test::readFile(test::fixture(name)); }

// A fixture with its frame header changed by `edit` (bytes after the length).
std::vector<uint8_t> withFrame(const char* fixtureName, const std::function<void(std::vector<uint8_t>&)>& edit) {
  Segments segs = fixtureSegments(fixtureName);
  edit(segs[static_cast<std::size_t>(test::findSegment(segs, 0xC0))].body);
  return test::joinSegments(segs);
}

// An Exif APP1 (big-endian) whose IFD0 holds orientation 6 and an Exif IFD
// pointer to `exifIfd`.
std::vector<uint8_t> exifSegment(uint32_t exifIfd) {
  std::vector<uint8_t> p{'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 2};
  p.insert(p.end(), {0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0});
  p.insert(p.end(), {0x87, 0x69, 0, 4, 0, 0, 0, 1});
  for (int shift = 24; shift >= 0; shift -= 8) p.push_back(static_cast<uint8_t>(exifIfd >> shift));
  p.insert(p.end(), {0, 0, 0, 0});
  std::vector<uint8_t> seg{0xFF, 0xE1};
  appendU16(seg, static_cast<int>(p.size()) + 2);
  seg.insert(seg.end(), p.begin(), p.end());
  return seg;
}

std::vector<RegressionCase> regressionCases() {
  return {
      // The kinds of bad input every road must turn into the reader's codes.
      {"ZeroByteFile", [] { return std::vector<uint8_t>{}; }, false, msg::kNoSoi},
      {"NotJpeg", [] { return std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}; }, false,
       msg::kNoSoi},
      {"GarbageBetweenSegments", [] { return withRawBytesBefore("s2x2_17x9.jpg", 0xDB, {1, 2, 3}); }, true,
       msg::kExtraData},
      {"TruncatedScan",
       [] {
         std::vector<uint8_t> f = fixtureBytes("s2x2_127x93.jpg");
         f.resize(f.size() * 2 / 3);
         return f;
       },
       true, msg::kDataInterrupted},
      {"WrongRestartMarker",
       [] {
         std::vector<uint8_t> f = fixtureBytes("s2x2_rst1.jpg");
         for (std::size_t i = 0; i + 1 < f.size(); ++i)
           if (f[i] == 0xFF && f[i + 1] == 0xD0) {
             f[i + 1] = 0xD4;  // the first restart marker, numbered wrongly
             break;
           }
         return f;
       },
       true, msg::kRestartMarker},
      {"Width65501", [] { return withFrame("grey_17x9.jpg", [](auto& f) { f[3] = 0xFF, f[4] = 0xDD; }); }, false,
       msg::kTooLarge},
      {"Precision12", [] { return withFrame("grey_17x9.jpg", [](auto& f) { f[0] = 12; }); }, false,
       msg::kPrecision},
      {"ElevenComponents",
       [] {
         return withFrame("grey_17x9.jpg", [](auto& f) {
           f[5] = 11;
           for (uint8_t id = 2; id <= 11; ++id) f.insert(f.end(), {id, 0x11, 0});
         });
       },
       false, msg::kTooManyComponents},
      {"AppPastTheEnd",
       [] { return std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE1, 0x01, 0x00, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I'}; },
       false, 0},
      {"ExifIfdPointsOutside",
       [] {
         const std::vector<uint8_t> app = exifSegment(0xFFFFFFF0u);
         return withRawBytesBefore("grey_17x9.jpg", 0xDB, app);
       },
       true, 0},
      {"ExifIfdPointsAtItself",
       [] {
         const std::vector<uint8_t> app = exifSegment(8);
         return withRawBytesBefore("grey_17x9.jpg", 0xDB, app);
       },
       true, 0},
      // Empty segment bodies: the copy of zero bytes went to a null pointer.
      {"AppLengthOne", [] { return withRawBytesBefore("s2x2_17x9.jpg", 0xDB, {0xFF, 0xE1, 0x00, 0x01}); },
       true, 0},
      {"AppLengthZero", [] { return withRawBytesBefore("s2x2_17x9.jpg", 0xDB, {0xFF, 0xE2, 0x00, 0x00}); },
       true, 0},
      {"EmptyComment", [] { return withRawBytesBefore("grey_17x9.jpg", 0xDA, {0xFF, 0xFE, 0x00, 0x02}); },
       true, 0},
      {"EmptyAppAtTheEnd", [] { return std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE3, 0x00, 0x02}; }, false, 0},
      // The coefficient road read the first component's table by its number
      // without a check.
      {"UnscannedFirstComponentTable200", firstComponentNeverScanned, true, msg::kDataInterrupted},
      // DC differences of +32767 in more than 65,537 blocks in a row.
      {"DcPredictorPastInt", [] { return maximalDcRamp(8192, 520); }, true, 0},
  };
}

void PrintTo(const RegressionCase& c, std::ostream* os) { *os << c.name; }

class FuzzRegression : public ::testing::TestWithParam<RegressionCase> {};

TEST_P(FuzzRegression, EveryRoadEndsInAPictureOrACode) {
  const RegressionCase& c = GetParam();
  const std::vector<uint8_t> file = c.make();
  const Outcome display = displayDecode(file);
  EXPECT_EQ(display.ok, c.decodes);
  EXPECT_EQ(display.code, c.code);
  const Outcome coefficients = coefficientRead(file);
  EXPECT_EQ(coefficients.ok, c.decodes);
  EXPECT_EQ(coefficients.code, c.code);
  for (bool rowSkipping : {true, false}) {
    const Outcome thumb = thumbnailDecode(file, rowSkipping);
    EXPECT_EQ(thumb.ok, c.decodes) << "row skipping " << rowSkipping;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FuzzRegression, ::testing::ValuesIn(regressionCases()),
                         [](const ::testing::TestParamInfo<RegressionCase>& i) { return std::string(i.param.name); });

TEST(FuzzRegression, EmptySegmentsAreKeptEmpty) {
  const std::vector<uint8_t> file =
      withRawBytesBefore("s2x2_17x9.jpg", 0xDB, {0xFF, 0xE1, 0x00, 0x01, 0xFF, 0xFE, 0x00, 0x02});
  const std::vector<uint8_t> stream = withEoi(file);
  CollectingSink sink;
  ReaderContext ctx(stream.data(), stream.size(), sink);
  DecodeOutput out;
  ASSERT_TRUE(decodeStream(ctx, false, nullptr, out));
  bool sawEmptyApp1 = false;
  for (const auto& app : ctx.kept.apps)
    if (app.n == 1 && app.payload.empty()) sawEmptyApp1 = true;
  EXPECT_TRUE(sawEmptyApp1);
  EXPECT_TRUE(ctx.kept.hasComment);
  EXPECT_TRUE(ctx.kept.comment.empty());
  EXPECT_TRUE(sink.messages.empty());
}

TEST(FuzzRegression, ExifWalkEndsOnBadPointersAndKeepsWhatItRead) {
  for (uint32_t exifIfd : {8u, 0xFFFFFFF0u}) {
    const std::vector<uint8_t> stream = withEoi(withRawBytesBefore("grey_17x9.jpg", 0xDB, exifSegment(exifIfd)));
    CollectingSink sink;
    ReaderContext ctx(stream.data(), stream.size(), sink);
    DecodeOutput out;
    EXPECT_TRUE(decodeStream(ctx, false, nullptr, out)) << exifIfd;
    EXPECT_EQ(ctx.exif.orientation, 6) << exifIfd;
  }
}

// Once a scan's data has ended at a marker that no restart can get past, the
// rest of the scan decodes as nothing; walking its MCUs anyway made an 11 KB
// file of 1,000 scans of an 8000 x 8000 frame take seconds (25 s of CPU
// under the sanitizers), with restart markers expected after every MCU too.
// Each scan's one data byte holds a handful of MCUs; the frame has a million.
TEST(FuzzRegression, ManyShortScansOfALargeFrameStayCheap) {
  constexpr int kScans = 1000;
  for (int restartInterval : {0, 1}) {
    SCOPED_TRACE(restartInterval);
    const std::vector<uint8_t> file = manyShortScans(8000, kScans, restartInterval);
    ASSERT_LT(file.size(), 12000u);
    const Outcome o = coefficientRead(file);
    EXPECT_TRUE(o.ok);
    // The data runs short in the first scan; with restarts the marker that
    // stops it is first met where a restart marker should be.
    EXPECT_EQ(o.code, restartInterval == 0 ? msg::kDataInterrupted : msg::kRestartMarker);
    EXPECT_EQ(o.work.scansDecoded, static_cast<uint64_t>(kScans));
    EXPECT_LE(o.work.mcusDecoded, 16u * kScans);
  }
}

// The coefficient road's DC range is the one the display decode finds: a
// first component that no scan named contributes zeros.
TEST(FuzzRegression, UnscannedFirstComponentGivesTheDisplayDcRange) {
  const std::vector<uint8_t> stream = withEoi(firstComponentNeverScanned());
  CollectingSink sink;
  ReaderContext ctx(stream.data(), stream.size(), sink);
  DecodeOutput out;
  ASSERT_TRUE(decodeStream(ctx, false, nullptr, out));
  CoefficientImage image;
  ASSERT_TRUE(coefficientRead(firstComponentNeverScanned(), &image).ok);
  const DcRange range = firstComponentDcRange(image);
  EXPECT_EQ(range.minimum, ctx.dcRange.minimum);
  EXPECT_EQ(range.maximum, ctx.dcRange.maximum);
  EXPECT_EQ(range.maximum, 0);
}

// A thumbnail of a tiny file that names the largest frame: once the data has
// run out, the MCU rows that no thumbnail row samples are not walked (201
// million blocks took 1.5 s of CPU in a release build before). At most 96
// MCU rows hold a sampled row, and one more is walked while the data ends;
// the frame has 8,188.
TEST(FuzzRegression, ThumbnailOfAnEmptyHugeFrameStaysCheap) {
  std::vector<uint8_t> file =
      streamStart(0xC0, kMaxDimension, kMaxDimension, {1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
  file.insert(file.end(), {0xFF, 0xDA});
  appendU16(file, 12);
  file.insert(file.end(), {3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0});
  file.insert(file.end(), 16, 0);
  constexpr uint64_t kMcusPerRow = (kMaxDimension + 7) / 8;
  for (bool rowSkipping : {true, false}) {
    const Outcome o = thumbnailDecode(file, rowSkipping);
    EXPECT_TRUE(o.ok) << rowSkipping;
    EXPECT_EQ(o.code, msg::kDataInterrupted) << rowSkipping;
    EXPECT_LE(o.work.mcusWalked, (96 + 1) * kMcusPerRow) << rowSkipping;
    EXPECT_LE(o.work.mcusDecoded, kMcusPerRow) << rowSkipping;
  }
}

// The predictor wraps as the 16-bit coefficient does, so the values stay
// what a decode without the wrap stored.
TEST(FuzzRegression, DcPredictorKeepsSixteenBitValues) {
  CoefficientImage image;
  ASSERT_TRUE(coefficientRead(maximalDcRamp(8192, 520), &image).ok);
  ASSERT_EQ(image.planes.size(), 1u);
  const BlockArray& plane = image.planes[0];
  ASSERT_EQ(plane.blocksWide, 1024);
  ASSERT_EQ(plane.blocksHigh, 65);
  long mismatches = 0;
  for (int r = 0; r < plane.blocksHigh; ++r)
    for (int c = 0; c < plane.blocksWide; ++c) {
      const long k = static_cast<long>(r) * plane.blocksWide + c;
      const auto expected = static_cast<int16_t>(static_cast<uint16_t>((k + 1) * 32767 % 65536));
      if (plane.block(r, c)[0] != expected) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace fnw
