// Marker grammar and error codes of the reader, on streams made by changing
// the segments of a small cjpeg file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codec/decode_stream.h"
#include "codec/marker_reader.h"
#include "codec/open_picture.h"
#include "codec/reader_context.h"
#include "jpeg_segments.h"
#include "res/string_table.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::Segment;
using Segments = std::vector<Segment>;

// Each decoded stream is the file followed by FF D9, the bytes the open path gives the reader.
std::vector<uint8_t> withEoi(std::vector<uint8_t> bytes) {
  bytes.push_back(0xFF);
  bytes.push_back(0xD9);
  return bytes;
}

struct Decoded {
  bool ok = false;
  // The list keeps the literal messages and the table texts in the order the sink received them.
  std::vector<std::string> messages;  // literal messages, then the code's text
  // Stays 0 when the last message matches no table text.
  int code = 0;
  OpenImage image;
};

Decoded decodeBytes(const std::vector<uint8_t>& file) {
  Decoded d;
  CollectingSink sink;
  d.image.jpegBuffer = withEoi(file);
  // Whatever the result, the sink's messages and the filled image are kept for the checks.
  d.ok = openPicture(d.image, "", false, sink);
  d.messages = sink.messages;
  // The code is the last message when it came from the table.
  if (!d.messages.empty()) {
    // Each id from 213 to 299 is compared in turn with the last message, so if two ids share a
    // text the higher one wins.
    for (int id = 213; id <= 299; ++id)
      if (stringText(id) == d.messages.back()) d.code = id;
  }
  return d;
}

std::string text(int id) { return std::string(stringText(id)); }
const std::string kNoImage(literal::kNoImage);

// Each case lists every message expected, in order; a case that decodes cleanly expects an empty
// list.
struct MutationCase {
  const char* name;
  std::function<void(Segments&)> mutate;
  bool decodes;
  std::vector<std::string> messages;
};

Segments baseSegments() {
  return test::splitSegments(test::readFile(test::fixture("s2x2_17x9.jpg")));
}

std::vector<MutationCase> mutationCases() {
  // These helpers take the first segment with the marker and rely on the base fixture having SOF0,
  // SOS, DHT, DQT and APP0.
  auto sof = [](Segments& s) -> Segment& { return s[static_cast<std::size_t>(test::findSegment(s, 0xC0))]; };
  auto sos = [](Segments& s) -> Segment& { return s[static_cast<std::size_t>(test::findSegment(s, 0xDA))]; };
  // The new segment goes in front of the first segment carrying the marker.
  auto insertBefore = [](Segments& s, uint8_t marker, Segment seg) {
    s.insert(s.begin() + test::findSegment(s, marker), seg);
  };
  return {
      {"SecondSof", [=](Segments& s) { insertBefore(s, 0xDA, sof(s)); }, false, {kNoImage, text(241)}},
      {"SecondSoi",
       [=](Segments& s) {
         Segment soi;
         soi.marker = 0xD8;
         soi.hasLength = false;
         // The second SOI sits just before the quantisation tables, after the first SOI.
         insertBefore(s, 0xDB, soi);
       },
       false, {kNoImage, text(241)}},
      {"HeightZeroMeansDnl", [=](Segments& s) { sof(s).body[1] = 0, sof(s).body[2] = 0; }, false, {kNoImage, text(242)}},
      {"SofLength", [=](Segments& s) { sof(s).body.push_back(0); }, false, {kNoImage, text(243)}},
      {"SosBeforeSof", [=](Segments& s) { s.erase(s.begin() + test::findSegment(s, 0xC0)); }, false, {kNoImage, text(244)}},
      {"SosLength", [=](Segments& s) { sos(s).body.push_back(0); }, false, {kNoImage, text(245)}},
      {"SosFiveComponents", [=](Segments& s) { sos(s).body[0] = 5; }, false, {kNoImage, text(245)}},
      {"SosUnknownComponent", [=](Segments& s) { sos(s).body[1] = 9; }, false, {kNoImage, text(246)}},
      {"DhtTooManySymbols",
       [=](Segments& s) {
         auto& d = s[static_cast<std::size_t>(test::findSegment(s, 0xC4))].body;
         // Byte 16 is the last of the sixteen code-length counts after the class byte.
         d[16] = 200;  // counts of the first table now add up past the segment
       },
       false, {kNoImage, text(247)}},
      {"DhtBadClass",
       [=](Segments& s) { s[static_cast<std::size_t>(test::findSegment(s, 0xC4))].body[0] = 0x24; }, false,
       {kNoImage, text(248)}},
      {"DhtLengthThree", [=](Segments& s) { insertBefore(s, 0xDA, test::makeSegment(0xC4, {0})); }, false,
       {kNoImage, text(249)}},
      {"DhtLengthTwoAccepted", [=](Segments& s) { insertBefore(s, 0xDA, test::makeSegment(0xC4, {})); }, true, {}},
      {"DqtTableNumber",
       [=](Segments& s) { s[static_cast<std::size_t>(test::findSegment(s, 0xDB))].body[0] = 0x04; }, false,
       {kNoImage, text(250)}},
      {"DqtLength",
       [=](Segments& s) { s[static_cast<std::size_t>(test::findSegment(s, 0xDB))].body.push_back(1); }, false,
       {kNoImage, text(251)}},
      {"DriLength", [=](Segments& s) { insertBefore(s, 0xDA, test::makeSegment(0xDD, {0, 1, 0})); }, false,
       {kNoImage, text(252)}},
      {"DriAccepted", [=](Segments& s) { insertBefore(s, 0xDA, test::makeSegment(0xDD, {0, 0})); }, true, {}},
      {"JfifVersionTwoWarns",
       [=](Segments& s) { s[static_cast<std::size_t>(test::findSegment(s, 0xE0))].body[5] = 2; }, true, {text(253)}},
      {"ArithmeticRefused", [=](Segments& s) { sof(s).marker = 0xC9; }, false, {kNoImage, text(257)}},
      {"LosslessRefusedWithoutCode", [=](Segments& s) { sof(s).marker = 0xC3; }, false, {kNoImage}},
      {"UnknownMarker", [=](Segments& s) { insertBefore(s, 0xDA, test::makeSegment(0x02, {1, 2})); }, false,
       {kNoImage, text(257)}},
      {"Precision12", [=](Segments& s) { sof(s).body[0] = 12; }, false, {kNoImage, text(235)}},
      {"TooWide", [=](Segments& s) { sof(s).body[3] = 0xFF, sof(s).body[4] = 0xEE; }, false, {kNoImage, text(234)}},
      {"ElevenComponents",
       [=](Segments& s) {
         auto& f = sof(s).body;
         // Size 6 keeps the precision byte, height, width and count; eleven triplets follow, so
         // the length field stays consistent.
         f.resize(6);
         f[5] = 11;
         for (uint8_t id = 1; id <= 11; ++id) f.insert(f.end(), {id, 0x11, 0});
       },
       false, {kNoImage, text(236)}},
      {"SamplingFactorFive", [=](Segments& s) { sof(s).body[7] = 0x52; }, false, {kNoImage, text(237)}},
      {"QuantTableNumberFour", [=](Segments& s) { sof(s).body[8] = 4; }, false, {text(239)}},
      {"QuantTableNeverDefined", [=](Segments& s) { sof(s).body[11] = 3; }, false, {text(239)}},
      {"TwoComponents",
       [=](Segments& s) {
         auto& f = sof(s).body;
         f[5] = 2;
         // Two triplets are kept, and the scan header is rebuilt with two selectors, spectral
         // range 0..63 and no approximation; two components give no known colour type.
         f.resize(6 + 6);
         auto& h = sos(s).body;
         h = {2, h[1], h[2], h[3], h[4], 0, 63, 0};
       },
       false, {std::string(literal::kUnknownColour)}},
      {"GarbageBetweenSegments",
       [=](Segments& s) { s[static_cast<std::size_t>(test::findSegment(s, 0xDB))].data = {1, 2, 3}; }, true,
       {text(255)}},
      {"StraySosAfterSingleScan",
       [=](Segments& s) {
         Segment extra = sos(s);
         // The copy, including its scan data, goes before the last segment, the EOI, so a second
         // scan follows the first.
         s.insert(s.end() - 1, extra);
       },
       false, {text(240)}},
  };
}

// Makes gtest print the case name rather than the bytes of the struct.
void PrintTo(const MutationCase& c, std::ostream* os) { *os << c.name; }

class MarkerErrors : public ::testing::TestWithParam<MutationCase> {};

TEST_P(MarkerErrors, ReportsTheCodeAndMessages) {
  const MutationCase& c = GetParam();
  Segments segs = baseSegments();
  // Guards against a fixture that did not split into segments up to its scan.
  ASSERT_GE(test::findSegment(segs, 0xDA), 0);
  c.mutate(segs);
  Decoded d = decodeBytes(test::joinSegments(segs));
  EXPECT_EQ(d.ok, c.decodes);
  EXPECT_EQ(d.messages, c.messages);
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkerErrors, ::testing::ValuesIn(mutationCases()),
                         [](const ::testing::TestParamInfo<MutationCase>& i) { return std::string(i.param.name); });

TEST(MarkerReader, EmptyFileHasNoStartMarker) {
  Decoded d = decodeBytes({});
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.messages, (std::vector<std::string>{kNoImage, text(256)}));
}

TEST(MarkerReader, OneGarbageByteBeforeSoiIsNotSkipped) {
  std::vector<uint8_t> f = test::readFile(test::fixture("s2x2_17x9.jpg"));
  f.insert(f.begin(), 0x00);
  Decoded d = decodeBytes(f);
  EXPECT_FALSE(d.ok);
  // A single 0x00 ahead of SOI gives code 256, the same as an empty file.
  EXPECT_EQ(d.code, 256);
}

TEST(MarkerReader, ColourTypeRules) {
  struct Case {
    int components;
    const char* ids;
    bool jfif, exif, adobe;
    int transform;
    ColourType expected;
  };
  // Three components read as RGB only when no JFIF or Exif was seen and either the ids spell RGB
  // or Adobe says transform 0; four components are CMYK unless a seen Adobe segment gives a
  // non-zero transform.
  const Case cases[] = {
      {3, "RGB", false, false, false, 0, ColourType::RGB},
      {3, "RGB", true, false, false, 0, ColourType::YCbCr},
      {3, "RGB", false, true, false, 0, ColourType::YCbCr},
      {3, "\1\2\3", false, false, true, 0, ColourType::RGB},
      {3, "\1\2\3", false, false, true, 1, ColourType::YCbCr},
      {3, "\1\2\3", false, false, false, 0, ColourType::YCbCr},
      {3, "abc", false, false, false, 0, ColourType::YCbCr},
      {4, "abcd", false, false, false, 0, ColourType::CMYK},
      {4, "abcd", false, false, true, 0, ColourType::CMYK},
      {4, "abcd", false, false, true, 1, ColourType::YCCK},
      {4, "abcd", false, false, true, 2, ColourType::YCCK},
      {1, "a", false, false, false, 0, ColourType::Grey},
      {2, "ab", false, false, false, 0, ColourType::Unrecognised},
  };
  for (const auto& c : cases) {
    SilentSink sink;
    // The context wraps no bytes; only the fields set below are read.
    ReaderContext ctx(nullptr, 0, sink);
    ctx.frame.components.resize(static_cast<std::size_t>(c.components));
    for (int i = 0; i < c.components; ++i) ctx.frame.components[static_cast<std::size_t>(i)].id = static_cast<uint8_t>(c.ids[i]);
    ctx.jfifSeen = c.jfif;
    ctx.exifSeen = c.exif;
    ctx.adobeSeen = c.adobe;
    ctx.adobeTransform = c.transform;
    EXPECT_EQ(decideColourType(ctx), c.expected) << c.components << " " << c.ids << " adobe " << c.adobe;
  }
}

TEST(MarkerReader, EveryAppSegmentIsKeptInFileOrder) {
  Segments segs = baseSegments();
  // Each insertion goes at index 2, just after SOI and the JFIF APP0, so the last one inserted
  // comes first; that is why i is read back at 20-i.
  for (int i = 0; i < 20; ++i)
    segs.insert(segs.begin() + 2, test::makeSegment(static_cast<uint8_t>(0xE2 + (i % 10)), {static_cast<uint8_t>(i), 'x'}));
  Decoded d = decodeBytes(test::joinSegments(segs));
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.image.kept.apps.size(), 21u);  // JFIF + 20
  EXPECT_EQ(d.image.kept.apps[0].n, 0);
  for (int i = 0; i < 20; ++i) {
    const AppSegment& a = d.image.kept.apps[static_cast<std::size_t>(20 - i)];
    EXPECT_EQ(a.payload[0], i);
    EXPECT_EQ(a.n, 2 + (i % 10));
    // The length is 2 payload bytes plus the 2-byte length field.
    EXPECT_EQ(a.length, 4);
  }
}

TEST(MarkerReader, AppSegmentRunningPastTheEndIsCompletedWithZeros) {
  // The APP3 length field says 16 but only two payload bytes follow, so the kept payload is 16-2 =
  // 14 bytes, ending in zero.
  std::vector<uint8_t> f = {0xFF, 0xD8, 0xFF, 0xE3, 0x00, 0x10, 'a', 'b'};
  Decoded d = decodeBytes(f);
  EXPECT_FALSE(d.ok);
  ASSERT_FALSE(d.messages.empty());
  EXPECT_EQ(d.messages[0], literal::kDataShort);
  ASSERT_EQ(d.image.kept.apps.size(), 1u);
  EXPECT_EQ(d.image.kept.apps[0].payload.size(), 14u);
  EXPECT_EQ(d.image.kept.apps[0].payload[0], 'a');
  EXPECT_EQ(d.image.kept.apps[0].payload[13], 0);
}

TEST(MarkerReader, LastCommentWins) {
  Segments segs = baseSegments();
  segs.insert(segs.begin() + 2, test::makeSegment(0xFE, {'o', 'n', 'e'}));
  segs.insert(segs.begin() + 3, test::makeSegment(0xFE, {'t', 'w', 'o', '!'}));
  Decoded d = decodeBytes(test::joinSegments(segs));
  ASSERT_TRUE(d.ok);
  ASSERT_TRUE(d.image.kept.hasComment);
  EXPECT_EQ(std::string(d.image.kept.comment.begin(), d.image.kept.comment.end()), "two!");
  // 6 is the four comment bytes plus the length field; the earlier comment "one" is replaced, not
  // appended.
  EXPECT_EQ(d.image.kept.commentLength, 6);
}

TEST(MarkerReader, MissingHuffmanTablesDecodeWithTheStandardOnes) {
  // cjpeg without -optimize writes exactly the standard tables, so dropping
  // them must not change a single pixel.
  std::vector<uint8_t> f = test::readFile(test::fixture("s2x2_127x93.jpg"));
  Decoded full = decodeBytes(f);
  Segments segs = test::splitSegments(f);
  int i;
  while ((i = test::findSegment(segs, 0xC4)) >= 0) segs.erase(segs.begin() + i);
  Decoded stripped = decodeBytes(test::joinSegments(segs));
  ASSERT_TRUE(full.ok);
  ASSERT_TRUE(stripped.ok);
  EXPECT_TRUE(stripped.messages.empty());
  EXPECT_EQ(full.image.bitmap.bytes, stripped.image.bitmap.bytes);
}

TEST(MarkerReader, OneDecodeNeverDependsOnTheFileBefore) {
  // A stream without tables of its own fails the same way whatever was
  // decoded before it.
  std::vector<uint8_t> f = test::readFile(test::fixture("s2x2_17x9.jpg"));
  Segments segs = test::splitSegments(f);
  // With no DQT, the component's table is never defined, hence code 239, as in
  // QuantTableNeverDefined.
  segs.erase(segs.begin() + test::findSegment(segs, 0xDB));
  std::vector<uint8_t> noDqt = test::joinSegments(segs);
  Decoded first = decodeBytes(noDqt);
  // A successful decode between the two failing ones must leave no tables behind for the second
  // failure to find.
  Decoded other = decodeBytes(f);
  ASSERT_TRUE(other.ok);
  Decoded again = decodeBytes(noDqt);
  EXPECT_FALSE(first.ok);
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(first.messages, again.messages);
  EXPECT_EQ(again.code, 239);
}

}  // namespace
}  // namespace fnw
