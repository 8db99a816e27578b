// Finding and replacing the JPEG thumbnail of an Exif block built byte by
// byte: every byte outside the thumbnail stays put, damaged entries make the
// thumbnail untouchable, and a block never grows past its segment.
#include "codec/exif_thumbnail.h"

#include "codec/metadata_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace fnw {
namespace {

// "Exif" 00 00, a TIFF header, IFD0 with one Make entry, IFD1 naming the
// thumbnail, the thumbnail (SOI, `thumbBody` bytes of 0xAB, EOI), and
// `tail` bytes of 0x77 after it (other data the block holds past it).
struct Block {
  std::vector<uint8_t> payload;
  std::size_t thumbStart = 0;  // payload offsets
  std::size_t thumbLength = 0;
  std::size_t offsetField = 0;
  std::size_t lengthField = 0;
};

void put(std::vector<uint8_t>& b, std::size_t at, uint32_t v, int bytes, bool big) {
  for (int i = 0; i < bytes; ++i) {
    const int shift = big ? 8 * (bytes - 1 - i) : 8 * i;
    b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> shift);
  }
}

Block makeBlock(bool big, std::size_t thumbBody, std::size_t tail, uint16_t thumbType = 4) {
  Block k;
  std::vector<uint8_t>& p = k.payload;
  const std::size_t t = 6;  // TIFF start
  const std::size_t ifd0 = 8, ifd1 = ifd0 + 2 + 12 + 4, data = ifd1 + 2 + 2 * 12 + 4;
  const std::size_t thumbLength = thumbBody + 4;
  p.assign(t + data + thumbLength + tail, 0);
  const char signature[] = "Exif";
  for (int i = 0; i < 4; ++i) p[static_cast<std::size_t>(i)] = static_cast<uint8_t>(signature[i]);
  p[t] = p[t + 1] = big ? 'M' : 'I';
  put(p, t + 2, 42, 2, big);
  put(p, t + 4, ifd0, 4, big);
  put(p, t + ifd0, 1, 2, big);
  put(p, t + ifd0 + 2, 0x010F, 2, big);  // Make, ASCII "ab"
  put(p, t + ifd0 + 4, 2, 2, big);
  put(p, t + ifd0 + 6, 3, 4, big);
  p[t + ifd0 + 10] = 'a';
  p[t + ifd0 + 11] = 'b';
  put(p, t + ifd0 + 14, ifd1, 4, big);
  put(p, t + ifd1, 2, 2, big);
  const std::size_t e1 = t + ifd1 + 2, e2 = e1 + 12;
  put(p, e1, 513, 2, big);
  put(p, e1 + 2, thumbType, 2, big);
  put(p, e1 + 4, 1, 4, big);
  put(p, e1 + 8, data, thumbType == 3 ? 2 : 4, big);
  put(p, e2, 514, 2, big);
  put(p, e2 + 2, thumbType, 2, big);
  put(p, e2 + 4, 1, 4, big);
  put(p, e2 + 8, static_cast<uint32_t>(thumbLength), thumbType == 3 ? 2 : 4, big);
  k.thumbStart = t + data;
  k.thumbLength = thumbLength;
  k.offsetField = e1 + 8;
  k.lengthField = e2 + 8;
  uint8_t* th = p.data() + k.thumbStart;
  th[0] = 0xFF;
  th[1] = 0xD8;
  for (std::size_t i = 0; i < thumbBody; ++i) th[2 + i] = 0xAB;
  th[thumbLength - 2] = 0xFF;
  th[thumbLength - 1] = 0xD9;
  for (std::size_t i = 0; i < tail; ++i) p[k.thumbStart + thumbLength + i] = 0x77;
  return k;
}

uint32_t get(const std::vector<uint8_t>& b, std::size_t at, int bytes, bool big) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    const int shift = big ? 8 * (bytes - 1 - i) : 8 * i;
    v |= static_cast<uint32_t>(b[at + static_cast<std::size_t>(i)]) << shift;
  }
  return v;
}

std::vector<uint8_t> freshThumb(std::size_t n) {
  std::vector<uint8_t> f(n, 0x5A);
  f[0] = 0xFF;
  f[1] = 0xD8;
  return f;
}

TEST(ExifThumbnail, FoundInBothByteOrdersAndWithShortEntries) {
  for (bool big : {false, true}) {
    for (uint16_t type : {uint16_t{4}, uint16_t{3}}) {
      SCOPED_TRACE(testing::Message() << "big " << big << " type " << type);
      const Block k = makeBlock(big, 20, 3, type);
      ExifThumbnail t;
      ASSERT_TRUE(findExifThumbnail(k.payload.data(), k.payload.size(), t));
      EXPECT_EQ(t.start, k.thumbStart);
      EXPECT_EQ(t.length, k.thumbLength);
      EXPECT_EQ(t.offsetField, k.offsetField);
      EXPECT_EQ(t.lengthField, k.lengthField);
      EXPECT_EQ(t.offsetIsShort, type == 3);
    }
  }
}

TEST(ExifThumbnail, DamagedEntriesLeaveNoThumbnailToTouch) {
  struct Case {
    const char* what;
    void (*damage)(Block&);
  } cases[] = {
      {"length past the block",
       [](Block& k) { put(k.payload, k.lengthField, 4000, 4, false); }},
      {"offset past the block",
       [](Block& k) { put(k.payload, k.offsetField, 0xFFFFFFF0u, 4, false); }},
      {"offset and length wrapping around",
       [](Block& k) {
         put(k.payload, k.offsetField, 0x10, 4, false);
         put(k.payload, k.lengthField, 0xFFFFFFF8u, 4, false);
       }},
      // SOI planted in the Make value (TIFF 18) and in IFD1's link (TIFF 52),
      // so only the overlap itself can refuse them.
      {"thumbnail over IFD0",
       [](Block& k) {
         k.payload[6 + 18] = 0xFF;
         k.payload[6 + 19] = 0xD8;
         put(k.payload, k.offsetField, 18, 4, false);
       }},
      {"thumbnail over IFD1",
       [](Block& k) {
         put(k.payload, 6 + 52, 0xD8FF, 4, false);
         put(k.payload, k.offsetField, 52, 4, false);
         put(k.payload, k.lengthField, 8, 4, false);
       }},
      {"no SOI at the offset", [](Block& k) { k.payload[k.thumbStart] = 0x00; }},
      {"count of 2", [](Block& k) { put(k.payload, k.offsetField - 4, 2, 4, false); }},
      {"type RATIONAL", [](Block& k) { put(k.payload, k.offsetField - 6, 5, 2, false); }},
      {"no IFD1", [](Block& k) { put(k.payload, 6 + 8 + 14, 0, 4, false); }},
      {"IFD1 past the block", [](Block& k) { put(k.payload, 6 + 8 + 14, 60000, 4, false); }},
      {"IFD1 is IFD0", [](Block& k) { put(k.payload, 6 + 8 + 14, 8, 4, false); }},
      {"cut short inside IFD1", [](Block& k) { k.payload.resize(6 + 30 + 10); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Block k = makeBlock(false, 20, 0);
    c.damage(k);
    ExifThumbnail t;
    EXPECT_FALSE(findExifThumbnail(k.payload.data(), k.payload.size(), t));
  }
}

TEST(ExifThumbnail, ReplacementKeepsEveryOtherByte) {
  struct Case {
    const char* what;
    std::size_t tail;        // bytes of other data after the thumbnail
    std::size_t freshSize;   // against an old thumbnail of 24 bytes
    std::size_t expectPlace; // payload offset of the new thumbnail, 0: the old place
    std::size_t expectSize;  // payload size after
  } cases[] = {
      // 6 (Exif) + 8 + 18 + 30 = 62: the thumbnail's offset in the payload.
      {"shorter, at the end: the block shrinks", 0, 10, 0, 62 + 10},
      {"longer, at the end: the block grows", 0, 40, 0, 62 + 40},
      {"shorter, data after it: in place, rest zeroed", 5, 10, 0, 62 + 24 + 5},
      // The TIFF size 24+56+5 = 85 is odd: the new one starts one byte on.
      {"longer, data after it: appended on an even offset", 5, 40, 62 + 24 + 5 + 1,
       62 + 24 + 5 + 1 + 40},
  };
  for (bool big : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (big ? " (MM)" : " (II)"));
      const Block k = makeBlock(big, 20, c.tail);
      ExifThumbnail t;
      ASSERT_TRUE(findExifThumbnail(k.payload.data(), k.payload.size(), t));
      std::vector<uint8_t> p = k.payload;
      const std::vector<uint8_t> fresh = freshThumb(c.freshSize);
      ASSERT_TRUE(replaceExifThumbnail(p, t, fresh, 65533));
      ASSERT_EQ(p.size(), c.expectSize);
      const std::size_t place = c.expectPlace == 0 ? k.thumbStart : c.expectPlace;
      EXPECT_EQ(get(p, k.offsetField, 4, big), place - 6);
      EXPECT_EQ(get(p, k.lengthField, 4, big), c.freshSize);
      EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), p.begin() + static_cast<long>(place)));
      for (std::size_t i = 0; i < p.size(); ++i) {
        const bool inFresh = i >= place && i < place + fresh.size();
        const bool inOld = i >= k.thumbStart && i < k.thumbStart + k.thumbLength;
        const bool field = (i >= k.offsetField && i < k.offsetField + 4) ||
                           (i >= k.lengthField && i < k.lengthField + 4);
        if (inFresh || field) continue;
        if (inOld) {
          EXPECT_EQ(p[i], 0) << "old thumbnail byte " << i << " not cleared";
        } else if (i < k.payload.size()) {
          EXPECT_EQ(p[i], k.payload[i]) << "byte " << i;
        } else {
          EXPECT_EQ(p[i], 0) << "alignment byte " << i;
        }
      }
    }
  }
}

TEST(ExifThumbnail, TooLargeForTheSegmentLeavesTheBlockUntouched) {
  const Block k = makeBlock(false, 20, 0);
  ExifThumbnail t;
  ASSERT_TRUE(findExifThumbnail(k.payload.data(), k.payload.size(), t));
  std::vector<uint8_t> p = k.payload;
  EXPECT_FALSE(replaceExifThumbnail(p, t, freshThumb(100), k.payload.size() + 50));
  EXPECT_EQ(p, k.payload);
  EXPECT_TRUE(replaceExifThumbnail(p, t, freshThumb(74), k.payload.size() + 50));
}

TEST(ExifThumbnail, ShortOffsetEntryCannotNameAPlacePastItsRange) {
  Block k = makeBlock(false, 20, 3, 3);
  k.payload.resize(70000, 0x77);  // other data pushing the end past 65535
  ExifThumbnail t;
  ASSERT_TRUE(findExifThumbnail(k.payload.data(), k.payload.size(), t));
  std::vector<uint8_t> p = k.payload;
  EXPECT_FALSE(replaceExifThumbnail(p, t, freshThumb(40), 100000));
  EXPECT_EQ(p, k.payload);
}

TEST(ExifThumbnail, BlankingZeroesTheBytesAndTheLength) {
  const Block k = makeBlock(true, 20, 4);
  ExifThumbnail t;
  ASSERT_TRUE(findExifThumbnail(k.payload.data(), k.payload.size(), t));
  std::vector<uint8_t> p = k.payload;
  blankExifThumbnail(p, t);
  ASSERT_EQ(p.size(), k.payload.size());
  EXPECT_EQ(get(p, k.lengthField, 4, true), 0u);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (i >= k.lengthField && i < k.lengthField + 4) continue;
    const bool inOld = i >= k.thumbStart && i < k.thumbStart + k.thumbLength;
    EXPECT_EQ(p[i], inOld ? 0 : k.payload[i]) << "byte " << i;
  }
}

// The writer's side: attempts go on while the new thumbnail does not fit the
// segment, a thumbnail that never fits is emptied, one that cannot be made
// leaves the block alone, and the document's own block is never changed.
TEST(ExifThumbnail, WriterTriesCoarserThumbnailsThenEmptiesIt) {
  // Other data after the thumbnail fills the segment to 100 bytes short.
  const std::size_t tail = kMaxSegmentPayload - 62 - 24 - 100;
  const Block k = makeBlock(false, 20, tail);
  struct Case {
    const char* what;
    std::vector<std::size_t> sizes;  // the maker's stream size per attempt; 0: it fails
    int expectAttempts;
    std::size_t expectLength;  // the thumbnail length written; 24 and untouched: left alone
    bool leftAlone;
  } cases[] = {
      {"fits at once", {60}, 1, 60, false},
      {"fits at the third attempt", {400, 300, 90}, 3, 90, false},
      {"never fits", {400, 400, 400, 400, 400, 400}, kThumbnailAttempts, 0, false},
      {"cannot be made", {0}, 1, 24, true},
      {"cannot be made at the second attempt", {400, 0}, 2, 24, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeptMarkerList kept;
    AppSegment app;
    app.n = 1;
    app.payload = k.payload;
    kept.apps.push_back(app);
    MetadataOptions options;
    int attempts = 0;
    options.remakeThumbnail = [&](const uint8_t* old, std::size_t size, int attempt,
                                  std::vector<uint8_t>& fresh) {
      EXPECT_EQ(attempt, attempts);
      EXPECT_EQ(size, k.thumbLength);
      EXPECT_EQ(old[0], 0xFF);
      ++attempts;
      const std::size_t n = c.sizes[std::min<std::size_t>(static_cast<std::size_t>(attempt), c.sizes.size() - 1)];
      if (n == 0) return false;
      fresh = freshThumb(n);
      return true;
    };
    OutputBuffer out;
    int code = 0;
    SilentSink sink;
    ASSERT_TRUE(writeMetadata(kept, options, sink, out, code));
    EXPECT_EQ(attempts, c.expectAttempts);
    EXPECT_EQ(kept.apps[0].payload, k.payload) << "the document's block changed";
    // The written segment: FF E1, length, payload.
    const std::vector<uint8_t>& bytes = out.bytes();
    ASSERT_GT(bytes.size(), 4u);
    const std::vector<uint8_t> written(bytes.begin() + 4, bytes.begin() + 4 +
                                       static_cast<long>((bytes[2] << 8 | bytes[3]) - 2));
    if (c.leftAlone) {
      EXPECT_EQ(written, k.payload);
    } else {
      EXPECT_EQ(get(written, k.lengthField, 4, false), c.expectLength);
      EXPECT_LE(written.size(), kMaxSegmentPayload);
    }
  }
}

}  // namespace
}  // namespace fnw
