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
#include "jpeg_segments.h"
#include "res/string_table.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::Segment;
using test::withEoi;
using Segments = std::vector<Segment>;

struct Outcome {
  bool ok = false;
  int code = 0;
};

Outcome displayDecode(const std::vector<uint8_t>& file, DecodeOutput* keep = nullptr) {
  const std::vector<uint8_t> stream = withEoi(file);
  CollectingSink sink;
  ReaderContext ctx(stream.data(), stream.size(), sink);
  DecodeOutput out;
  Outcome o;
  o.ok = decodeStream(ctx, true, nullptr, out);
  o.code = ctx.errorCode;
  if (keep != nullptr) *keep = std::move(out);
  return o;
}

Outcome thumbnailDecode(const std::vector<uint8_t>& file, bool rowSkipping) {
  const std::vector<uint8_t> stream = withEoi(file);
  SilentSink sink;
  ReaderContext ctx(stream.data(), stream.size(), sink);
  ThumbnailRequest request;
  request.useRowSkipping = rowSkipping;
  DecodeOutput out;
  Outcome o;
  o.ok = decodeStream(ctx, true, &request, out);
  o.code = ctx.errorCode;
  return o;
}

Outcome coefficientRead(const std::vector<uint8_t>& file, CoefficientImage* keep = nullptr) {
  const std::vector<uint8_t> stream = withEoi(file);
  SilentSink sink;
  CoefficientImage image;
  Outcome o;
  o.ok = readCoefficients(stream.data(), stream.size(), sink, image);
  o.code = image.errorCode;
  if (keep != nullptr) *keep = std::move(image);
  return o;
}

void appendU16(std::vector<uint8_t>& o, int v) {
  o.push_back(static_cast<uint8_t>(v >> 8));
  o.push_back(static_cast<uint8_t>(v));
}

// A one-component baseline stream in which every block is the same 17 bits:
// a 1-bit DC code for size 15, the 15 magnitude bits of +32767 and a 1-bit
// end of block. So block k has the DC value (k + 1) * 32767, taken modulo
// 2^16 as a coefficient holds it.
std::vector<uint8_t> maximalDcRamp(int width, int height) {
  std::vector<uint8_t> o{0xFF, 0xD8, 0xFF, 0xDB};
  appendU16(o, 67);
  o.push_back(0);
  o.insert(o.end(), 64, 1);
  o.insert(o.end(), {0xFF, 0xC0});
  appendU16(o, 11);
  o.push_back(8);
  appendU16(o, height);
  appendU16(o, width);
  o.insert(o.end(), {1, 1, 0x11, 0});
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

std::vector<RegressionCase> regressionCases() {
  return {
      // Empty segment bodies: the copy of zero bytes went to a null pointer.
      {"AppLengthOne", [] { return withRawBytesBefore("s2x2_17x9.jpg", 0xDB, {0xFF, 0xE1, 0x00, 0x01}); },
       true, 0},
      {"AppLengthZero", [] { return withRawBytesBefore("s2x2_17x9.jpg", 0xDB, {0xFF, 0xE2, 0x00, 0x00}); },
       true, 0},
      {"EmptyComment", [] { return withRawBytesBefore("grey_17x9.jpg", 0xDA, {0xFF, 0xFE, 0x00, 0x02}); },
       true, 0},
      {"EmptyAppAtTheEnd", [] { return std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE3, 0x00, 0x02}; }, false, 0},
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
