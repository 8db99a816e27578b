#include "codec/exif_rewrite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/exif_reader.h"

namespace fnw {
namespace {

using exif::ByteOrder;

// A hand-made Exif payload: IFD0 at TIFF offset 8, the Exif IFD (if any)
// right after it, then out-of-line values. Entries whose `text` is set get an
// out-of-line value; the Exif IFD pointer is added to IFD0 last.
struct E {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint32_t value = 0;
  std::string text = {};
};

struct Block {
  ByteOrder order;
  std::vector<uint8_t> bytes;  // the whole payload, "Exif\0\0" included

  uint16_t get16(std::size_t at) const {
    return order == ByteOrder::Little ? static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8)
                                      : static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
  }
  uint32_t get32(std::size_t at) const {
    return order == ByteOrder::Little
               ? get16(at) | static_cast<uint32_t>(get16(at + 2)) << 16
               : static_cast<uint32_t>(get16(at)) << 16 | get16(at + 2);
  }
  void put16(std::size_t at, uint16_t v) {
    bytes[at] = static_cast<uint8_t>(order == ByteOrder::Little ? v : v >> 8);
    bytes[at + 1] = static_cast<uint8_t>(order == ByteOrder::Little ? v >> 8 : v);
  }
  void put32(std::size_t at, uint32_t v) {
    put16(at + (order == ByteOrder::Little ? 0 : 2), static_cast<uint16_t>(v));
    put16(at + (order == ByteOrder::Little ? 2 : 0), static_cast<uint16_t>(v >> 16));
  }
  // Payload offset of the value field of the n-th entry of the IFD at `ifd`.
  static std::size_t field(std::size_t ifd, int n) { return 6 + ifd + 2 + 12 * n + 8; }
};

Block makeBlock(ByteOrder order, std::vector<E> ifd0, const std::vector<E>& exifIfd = {}) {
  Block b{order, {'E', 'x', 'i', 'f', 0, 0}};
  const bool withExif = !exifIfd.empty();
  if (withExif) ifd0.push_back({exif::kTagExifIfdPointer, exif::kTypeLong, 1});
  const uint32_t ifd0At = 8;
  const uint32_t exifAt = ifd0At + 2 + 12 * static_cast<uint32_t>(ifd0.size()) + 4;
  uint32_t dataAt = exifAt + (withExif ? 2 + 12 * static_cast<uint32_t>(exifIfd.size()) + 4 : 0);
  b.bytes.resize(6 + dataAt);
  b.bytes[6] = b.bytes[7] = order == ByteOrder::Little ? 'I' : 'M';
  b.put16(8, 42);
  b.put32(10, ifd0At);
  auto writeIfd = [&](uint32_t at, const std::vector<E>& entries) {
    b.put16(6 + at, static_cast<uint16_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const E& e = entries[i];
      const std::size_t p = 6 + at + 2 + 12 * i;
      b.put16(p, e.tag);
      b.put16(p + 2, e.type);
      b.put32(p + 4, e.count);
      if (!e.text.empty()) {
        b.put32(p + 8, dataAt);
        b.bytes.insert(b.bytes.end(), e.text.begin(), e.text.end());
        dataAt += static_cast<uint32_t>(e.text.size());
      } else if (e.tag == exif::kTagExifIfdPointer) {
        b.put32(p + 8, exifAt);
      } else if (e.type == exif::kTypeShort) {
        b.put16(p + 8, static_cast<uint16_t>(e.value));
      } else {
        b.put32(p + 8, e.value);
      }
    }
  };
  writeIfd(ifd0At, ifd0);
  if (withExif) writeIfd(exifAt, exifIfd);
  return b;
}

const std::string kOldDate = std::string("1999:12:31 23:59:58") + '\0';
const platform::LocalTime kNow{2024, 2, 9, 7, 5, 3};

ExifUpdate update(int w, int h, bool reset) { return {w, h, reset, kNow}; }

class ExifRewriteOrders : public ::testing::TestWithParam<ByteOrder> {};

// Size tags in both IFDs, as SHORT and as LONG, orientation and date: every
// one is rewritten in the block's own byte order.
TEST_P(ExifRewriteOrders, RewritesSizeOrientationAndDate) {
  Block b = makeBlock(GetParam(),
                      {{exif::kTagImageWidth, exif::kTypeShort, 1, 640},
                       {exif::kTagImageHeight, exif::kTypeLong, 1, 480},
                       {exif::kTagOrientation, exif::kTypeShort, 1, 6},
                       {exif::kTagDateTime, exif::kTypeAscii, 20, 0, kOldDate}},
                      {{exif::kTagPixelXDimension, exif::kTypeLong, 1, 640},
                       {exif::kTagPixelYDimension, exif::kTypeShort, 1, 480}});
  const std::size_t size = b.bytes.size();
  ASSERT_EQ(rewriteExif(b.bytes.data(), b.bytes.size(), update(65500, 33, true)),
            ExifRewriteResult::Rewritten);
  EXPECT_EQ(b.bytes.size(), size);
  // IFD0: SHORT width left-justified with two zero bytes after it; LONG height.
  EXPECT_EQ(b.get16(Block::field(8, 0)), 65500);
  EXPECT_EQ(b.get16(Block::field(8, 0) + 2), 0);
  EXPECT_EQ(b.get32(Block::field(8, 1)), 33u);
  EXPECT_EQ(b.get16(Block::field(8, 2)), 1);
  const std::size_t dateAt = 6 + b.get32(Block::field(8, 3));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b.bytes[dateAt]), 20),
            std::string("2024:02:09 07:05:03") + '\0');
  // Exif IFD, right after IFD0 (5 entries with the pointer).
  const std::size_t exifIfd = 8 + 2 + 12 * 5 + 4;
  EXPECT_EQ(b.get32(Block::field(exifIfd, 0)), 65500u);
  EXPECT_EQ(b.get16(Block::field(exifIfd, 1)), 33);

  // The reader sees the reset orientation.
  ExifFacts facts;
  readExif(b.bytes.data(), b.bytes.size(), facts);
  EXPECT_EQ(facts.orientation, 1);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ExifRewriteOrders,
                         ::testing::Values(ByteOrder::Little, ByteOrder::Big));

// What must stay as it is: orientation without the reset, tags of other
// types or counts, and dates whose count is not 20.
TEST(ExifRewrite, LeavesAloneWhatItMustNotTouch) {
  const std::string shortDate = std::string("1999:12:31 23:59:5") + '\0';
  Block b = makeBlock(ByteOrder::Little,
                      {{exif::kTagImageWidth, exif::kTypeAscii, 4, 0x31313131},
                       {exif::kTagImageHeight, exif::kTypeShort, 2, 0x00050006},
                       {exif::kTagOrientation, exif::kTypeShort, 1, 8},
                       {exif::kTagDateTime, exif::kTypeAscii, 19, 0, shortDate},
                       {exif::kTagDateTimeOriginal, exif::kTypeAscii, 20, 0, kOldDate}});
  const std::vector<uint8_t> before = b.bytes;
  ASSERT_EQ(rewriteExif(b.bytes.data(), b.bytes.size(), update(10, 20, false)),
            ExifRewriteResult::Rewritten);
  EXPECT_EQ(b.bytes, before);

  // Orientation stored as LONG is not the tag readers use; it is left alone
  // even when the reset is asked for.
  Block c = makeBlock(ByteOrder::Big, {{exif::kTagOrientation, exif::kTypeLong, 1, 3}});
  const std::vector<uint8_t> cBefore = c.bytes;
  rewriteExif(c.bytes.data(), c.bytes.size(), update(1, 1, true));
  EXPECT_EQ(c.bytes, cBefore);
}

// An Exif IFD too long to walk is skipped, but the block is still valid and
// IFD0 is still brought up to date.
TEST(ExifRewrite, LongExifIfdIsSkippedButBlockKept) {
  std::vector<E> many(101, E{305, exif::kTypeShort, 1, 0});
  many[0] = {exif::kTagPixelXDimension, exif::kTypeShort, 1, 5};
  Block b = makeBlock(ByteOrder::Little, {{exif::kTagImageWidth, exif::kTypeShort, 1, 5}}, many);
  ASSERT_EQ(rewriteExif(b.bytes.data(), b.bytes.size(), update(77, 1, false)),
            ExifRewriteResult::Rewritten);
  EXPECT_EQ(b.get16(Block::field(8, 0)), 77);
  const std::size_t exifIfd = 8 + 2 + 12 * 2 + 4;
  EXPECT_EQ(b.get16(Block::field(exifIfd, 0)), 5);
}

TEST(ExifRewrite, RejectsBrokenBlocksUntouched) {
  Block good = makeBlock(ByteOrder::Little, {{exif::kTagImageWidth, exif::kTypeShort, 1, 5}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto variant = [&](const char* what, auto change) {
    Block v = good;
    change(v);
    cases.push_back({what, v.bytes});
  };
  variant("byte order mark", [](Block& v) { v.bytes[6] = 'X'; });
  variant("mixed byte order mark", [](Block& v) { v.bytes[7] = 'M'; });
  variant("magic number", [](Block& v) { v.put16(8, 43); });
  variant("IFD0 outside the block", [](Block& v) { v.put32(10, 0x7FFFFFF0); });
  variant("IFD0 longer than 100 entries", [](Block& v) { v.put16(6 + 8, 101); });
  variant("header cut short", [](Block& v) { v.bytes.resize(12); });
  variant("only the signature", [](Block& v) { v.bytes.resize(6); });
  for (Case& c : cases) {
    const std::vector<uint8_t> before = c.bytes;
    EXPECT_EQ(rewriteExif(c.bytes.data(), c.bytes.size(), update(9, 9, true)),
              ExifRewriteResult::Rejected)
        << c.what;
    EXPECT_EQ(c.bytes, before) << c.what;
  }
  EXPECT_FALSE(isExifPayload(reinterpret_cast<const uint8_t*>("Exif\0"), 5));
  EXPECT_FALSE(isExifPayload(reinterpret_cast<const uint8_t*>("http://ns.adobe.com/xap/1.0/"), 28));
  EXPECT_TRUE(isExifPayload(good.bytes.data(), good.bytes.size()));
}

// Damaged blocks of every kind: cut at every length and randomly changed
// bytes. Nothing may be read or written outside the block (the sanitizer
// build watches), and the length never changes.
TEST(ExifRewrite, SurvivesTruncationAndRandomDamage) {
  Block b = makeBlock(ByteOrder::Big,
                      {{exif::kTagImageWidth, exif::kTypeLong, 1, 640},
                       {exif::kTagDateTime, exif::kTypeAscii, 20, 0, kOldDate}},
                      {{exif::kTagPixelYDimension, exif::kTypeShort, 1, 480}});
  for (std::size_t n = 0; n <= b.bytes.size(); ++n) {
    std::vector<uint8_t> cut(b.bytes.begin(), b.bytes.begin() + static_cast<long>(n));
    rewriteExif(cut.data(), cut.size(), update(1, 2, true));
    EXPECT_EQ(cut.size(), n);
  }
  std::mt19937 rng(12345);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> v = b.bytes;
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < changes; ++k) v[6 + rng() % (v.size() - 6)] = static_cast<uint8_t>(rng());
    // Heap copies of the exact size, so any overrun is caught.
    std::vector<uint8_t> exact(v);
    rewriteExif(exact.data(), exact.size(), update(3, 4, true));
  }
}

}  // namespace
}  // namespace fnw
