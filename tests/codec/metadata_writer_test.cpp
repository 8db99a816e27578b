#include "codec/metadata_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/exif_rewrite.h"
#include "test_support.h"

namespace fnw {
namespace {

using namespace std::string_literals;

struct Segment {
  uint8_t marker;
  std::vector<uint8_t> payload;
};

// The segments after SOI, each checked for a consistent length.
std::vector<Segment> segmentsOf(const std::vector<uint8_t>& s) {
  std::vector<Segment> out;
  EXPECT_GE(s.size(), 2u);
  EXPECT_EQ(s[0], 0xFF);
  EXPECT_EQ(s[1], 0xD8);
  std::size_t p = 2;
  while (p + 4 <= s.size()) {
    EXPECT_EQ(s[p], 0xFF);
    const std::size_t len = static_cast<std::size_t>(s[p + 2] << 8 | s[p + 3]);
    EXPECT_LE(p + 2 + len, s.size());
    out.push_back({s[p + 1], std::vector<uint8_t>(s.begin() + p + 4, s.begin() + p + 2 + len)});
    p += 2 + len;
  }
  EXPECT_EQ(p, s.size());
  return out;
}

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

AppSegment app(uint8_t n, const std::vector<uint8_t>& payload) {
  return {n, static_cast<uint16_t>(payload.size() + 2), payload};
}

// A minimal valid Exif block (little-endian, IFD0 with an orientation tag).
std::vector<uint8_t> exifPayload(uint16_t orientation = 6) {
  std::vector<uint8_t> p = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                            1, 0,                              // one entry
                            0x12, 0x01, 3, 0, 1, 0, 0, 0,      // 274, SHORT, 1
                            static_cast<uint8_t>(orientation), 0, 0, 0,
                            0, 0, 0, 0};                       // no next IFD
  return p;
}

const std::vector<uint8_t> kJfif = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
const std::vector<uint8_t> kXmp = bytes("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>"s);
const std::vector<uint8_t> kIcc = bytes("ICC_PROFILE\0\1\1..."s);
const std::vector<uint8_t> kAdobe = {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 1};

KeptMarkerList richList() {
  KeptMarkerList k;
  k.apps = {app(0, kJfif), app(1, exifPayload()), app(1, kXmp), app(2, kIcc), app(14, kAdobe),
            app(13, bytes("Photoshop 3.0"s))};
  k.hasComment = true;
  k.comment = bytes("a comment"s);
  k.commentLength = static_cast<uint16_t>(k.comment.size() + 2);
  return k;
}

struct Written {
  bool ok;
  int code;
  std::vector<Segment> segments;
  std::vector<std::string> messages;
};

Written write(KeptMarkerList& kept, MetadataOptions options) {
  OutputBuffer out;
  writeFileHeader(out);
  CollectingSink sink;
  int code = 0;
  bool ok = writeMetadata(kept, options, sink, out, code);
  return {ok, code, segmentsOf(out.bytes()), sink.messages};
}

std::string markers(const std::vector<Segment>& segs) {
  std::string s;
  for (const Segment& g : segs) {
    if (!s.empty()) s += ' ';
    if (g.marker == 0xFE) {
      s += "COM";
    } else if (g.marker == 0xE1) {
      // Tell the two kinds of APP1 apart.
      s += isExifPayload(g.payload.data(), g.payload.size()) ? "EXIF" : "APP1";
    } else {
      s += "APP" + std::to_string(g.marker - 0xE0);
    }
  }
  return s;
}

MetadataOptions opts(bool comment, bool exif, bool other, ColourType colour = ColourType::YCbCr) {
  MetadataOptions o;
  o.keepComment = comment;
  o.keepExif = exif;
  o.keepOther = other;
  o.outputColour = colour;
  o.width = 100;
  o.height = 50;
  return o;
}

// Every keep flag on its own: APP0 and APP14 always go out, Exif follows its
// flag, XMP and every other APPn follow the other-markers flag, the comment
// comes last. The source order is kept.
TEST(MetadataWriter, KeepFlagsAndOrder) {
  struct Case {
    bool comment, exif, other;
    const char* expected;
  } cases[] = {
      {true, true, true, "APP0 EXIF APP1 APP2 APP14 APP13 COM"},
      {false, true, true, "APP0 EXIF APP1 APP2 APP14 APP13"},
      {true, false, true, "APP0 APP1 APP2 APP14 APP13 COM"},
      {true, true, false, "APP0 EXIF APP14 COM"},
      {false, false, false, "APP0 APP14"},
  };
  for (const Case& c : cases) {
    KeptMarkerList kept = richList();
    Written w = write(kept, opts(c.comment, c.exif, c.other));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(markers(w.segments), c.expected) << c.comment << c.exif << c.other;
    EXPECT_TRUE(w.messages.empty());
    // Payloads go out unchanged (the Exif block has no size tags to change).
    for (const Segment& s : w.segments) {
      if (s.marker == 0xE1 && !isExifPayload(s.payload.data(), s.payload.size())) {
        EXPECT_EQ(s.payload, kXmp);
      }
      if (s.marker == 0xFE) {
        EXPECT_EQ(s.payload, bytes("a comment"s));
      }
    }
  }
}

// The colour signal: JFIF for YCbCr and grey when there is neither APP0 nor
// a kept Exif block (an Adobe segment is then removed); Adobe for RGB, CMYK
// and YCCK when the source has no APP14. Synthesised entries come last.
TEST(MetadataWriter, JfifAndAdobeSynthesis) {
  const std::vector<uint8_t> kJfifOut = kJfif;
  struct Case {
    const char* what;
    std::vector<AppSegment> apps;
    bool keepExif;
    ColourType colour;
    const char* expected;
  } cases[] = {
      {"YCbCr with Exif kept needs nothing", {app(1, exifPayload()), app(14, kAdobe)}, true,
       ColourType::YCbCr, "EXIF APP14"},
      {"Exif dropped: Adobe out, JFIF in", {app(1, exifPayload()), app(14, kAdobe)}, false,
       ColourType::YCbCr, "APP0"},
      {"grey without any segment", {}, true, ColourType::Grey, "APP0"},
      {"an APP0 of any kind is enough", {app(0, bytes("JFXX\0\x10"s))}, false, ColourType::YCbCr,
       "APP0"},
      {"XMP is no Exif: JFIF still added", {app(1, kXmp)}, true, ColourType::YCbCr, "APP1 APP0"},
      {"only the first APP14 is removed", {app(14, kAdobe), app(14, bytes("Adobe2"s))}, true,
       ColourType::YCbCr, "APP14 APP0"},
      {"source order, then the synthesised entry", {app(1, exifPayload()), app(2, kIcc)}, false,
       ColourType::YCbCr, "APP2 APP0"},
      {"CMYK gains Adobe", {app(1, exifPayload())}, true, ColourType::CMYK, "EXIF APP14"},
      {"CMYK with APP14 keeps it", {app(14, kAdobe)}, true, ColourType::CMYK, "APP14"},
      {"RGB gains Adobe", {}, true, ColourType::RGB, "APP14"},
      {"YCCK gains Adobe", {app(0, kJfif)}, true, ColourType::YCCK, "APP0 APP14"},
      {"unrecognised gets nothing", {}, true, ColourType::Unrecognised, ""},
  };
  for (const Case& c : cases) {
    KeptMarkerList kept;
    kept.apps = c.apps;
    Written w = write(kept, opts(true, c.keepExif, true, c.colour));
    ASSERT_TRUE(w.ok) << c.what;
    EXPECT_EQ(markers(w.segments), c.expected) << c.what;
    for (const Segment& s : w.segments) {
      if (s.marker == 0xEE && c.apps.empty()) {
        const uint8_t transform = c.colour == ColourType::YCCK ? 2 : 0;
        EXPECT_EQ(s.payload, (std::vector<uint8_t>{'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0,
                                                   transform}))
            << c.what;
      }
    }
  }
  KeptMarkerList ycck;
  Written w = write(ycck, opts(true, true, true, ColourType::YCCK));
  ASSERT_EQ(w.segments.size(), 1u);
  EXPECT_EQ(w.segments[0].payload.back(), 2);

  KeptMarkerList grey;
  w = write(grey, opts(true, true, true, ColourType::Grey));
  ASSERT_EQ(w.segments.size(), 1u);
  EXPECT_EQ(w.segments[0].payload, kJfifOut);
}

// A synthesised segment joins the document's list, so saving again neither
// adds a second one nor loses it.
TEST(MetadataWriter, SynthesisedSegmentsStayInTheDocument) {
  KeptMarkerList kept;
  kept.apps = {app(1, exifPayload()), app(14, kAdobe)};
  Written first = write(kept, opts(true, false, true));
  ASSERT_EQ(kept.apps.size(), 2u);
  EXPECT_EQ(kept.apps[1].n, 0);
  EXPECT_EQ(kept.apps[1].length, 16);
  Written second = write(kept, opts(true, false, true));
  EXPECT_EQ(markers(first.segments), "APP0");
  EXPECT_EQ(markers(second.segments), "APP0");
  // Kept Exif now: the JFIF segment stays too.
  Written third = write(kept, opts(true, true, true));
  EXPECT_EQ(markers(third.segments), "EXIF APP0");
}

// A block that says "Exif" but cannot be walked is dropped with the message
// when Exif is kept, silently otherwise; the save goes on.
TEST(MetadataWriter, DamagedExifIsDroppedWithMessage) {
  std::vector<uint8_t> bad = exifPayload();
  bad[14] = 101;  // IFD0 entry count
  for (bool keepExif : {true, false}) {
    KeptMarkerList kept;
    kept.apps = {app(1, bad), app(1, kXmp), app(2, kIcc)};
    Written w = write(kept, opts(true, keepExif, true));
    ASSERT_TRUE(w.ok);
    // With Exif kept the block's presence already counted as the colour
    // signal, so no JFIF segment is added for it.
    EXPECT_EQ(markers(w.segments), keepExif ? "APP1 APP2" : "APP1 APP2 APP0");
    if (keepExif) {
      EXPECT_EQ(w.messages, std::vector<std::string>{"Exifデータの異常を無視しました。"});
    } else {
      EXPECT_TRUE(w.messages.empty());
    }
  }
}

// XMP (or any APP1 that is not Exif) is one of the other markers: with
// Exif kept and other markers dropped it goes silently, and it is never
// handed to the Exif rewrite.
TEST(MetadataWriter, NonExifApp1IsAnOtherMarker) {
  for (const auto& payload : {kXmp, bytes("Exif"s), bytes("Exif\0X"s), std::vector<uint8_t>{}}) {
    KeptMarkerList kept;
    kept.apps = {app(0, kJfif), app(1, payload)};
    Written w = write(kept, opts(true, true, false));
    EXPECT_EQ(markers(w.segments), "APP0");
    EXPECT_TRUE(w.messages.empty());
    w = write(kept, opts(true, false, true));
    ASSERT_EQ(markers(w.segments), "APP0 APP1");
    EXPECT_EQ(w.segments[1].payload, payload);
    EXPECT_TRUE(w.messages.empty());
  }
}

// The rewrite works on the document's copy, so the kept list changes too.
TEST(MetadataWriter, ExifRewriteChangesTheDocumentCopy) {
  KeptMarkerList kept;
  kept.apps = {app(1, exifPayload(8))};
  MetadataOptions o = opts(true, true, true);
  o.resetOrientation = true;
  Written w = write(kept, o);
  ASSERT_EQ(w.segments.size(), 1u);
  const std::size_t orientationAt = 6 + 8 + 2 + 8;  // value field of the one entry
  EXPECT_EQ(w.segments[0].payload[orientationAt], 1);
  EXPECT_EQ(kept.apps[0].payload[orientationAt], 1);
}

TEST(MetadataWriter, OversizedSegmentIsRefused) {
  OutputBuffer out;
  int code = 0;
  std::vector<uint8_t> big(65534, 'x');
  EXPECT_FALSE(writeSegment(out, 0xFE, big.data(), big.size(), code));
  EXPECT_EQ(code, 7);
  EXPECT_EQ(out.size(), 0u);
  code = 0;
  EXPECT_TRUE(writeSegment(out, 0xFE, big.data(), 65533, code));
  EXPECT_EQ(out.size(), 65537u);
  EXPECT_EQ(out.bytes()[2], 0xFF);
  EXPECT_EQ(out.bytes()[3], 0xFF);

  // A comment of that size stops the pass with code 7.
  KeptMarkerList kept;
  kept.apps = {app(0, kJfif)};
  kept.hasComment = true;
  kept.comment = big;
  Written w = write(kept, opts(true, true, true));
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.code, 7);
}

}  // namespace
}  // namespace fnw
