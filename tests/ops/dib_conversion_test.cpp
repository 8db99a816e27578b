// Device-independent bitmaps to pixel images: clipboard bitmaps built here
// at every depth, with palettes and bit fields, their refusals, and BMP files
// with the 40-byte and V5 headers written by ImageMagick.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codec/message_sink.h"
#include "ops/bmp_file.h"
#include "ops/clipboard_picture.h"
#include "res/string_table.h"
#include "test_support.h"

namespace fnw {
namespace {

// Appends the 16-bit value low byte first, the byte order every header field in these tests uses.
void put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
// Appends the 32-bit value low byte first, shifting 0, 8, 16 and 24 bits.
void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Describes one clipboard bitmap; bytes() turns it into a 40-byte info header followed by masks,
// palette and rows, so each case states only the fields it changes, in declaration order.
struct Dib {
  int width = 1;
  int height = 1;  // negative: top-down
  int bits = 24;
  uint32_t compression = 0;
  uint32_t headerSize = 40;
  uint32_t colourCount = 0;
  // Each mask goes out as one 32-bit word, red first, then green, then blue; the 5-6-5 case puts
  // red at 0xF800.
  std::vector<uint32_t> masks;    // written after the header
  // Each entry goes out little-endian as a 32-bit word, so 0x00RRGGBB lands in memory as blue,
  // green, red, zero.
  std::vector<uint32_t> palette;  // 0x00RRGGBB entries
  // Stored rows, first stored first, each padded here to 4 bytes.
  std::vector<std::vector<uint8_t>> rows;

  // Fields follow the 40-byte header's order: size, width, height, planes, bit count, compression,
  // image size, two resolutions, colours used, colours important.
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> v;
    put32(v, headerSize);
    put32(v, static_cast<uint32_t>(width));
    put32(v, static_cast<uint32_t>(height));
    put16(v, 1);
    put16(v, static_cast<uint16_t>(bits));
    put32(v, compression);
    // The image size stays zero, so a reader must take the pixel byte count from width, height and
    // depth.
    put32(v, 0);
    put32(v, 2835);
    put32(v, 2835);
    // Zero here means the default palette size for the depth; the 1-bit case relies on this to
    // read two entries.
    put32(v, colourCount);
    put32(v, 0);
    while (v.size() < headerSize) v.push_back(0);
    for (uint32_t m : masks) put32(v, m);
    for (uint32_t p : palette) put32(v, p);
    // The row is taken by value so the padding below pads only the copy; a 24-bit row two pixels
    // wide grows from 6 to 8 bytes.
    for (auto row : rows) {
      while (row.size() % 4) row.push_back(0);
      v.insert(v.end(), row.begin(), row.end());
    }
    return v;
  }
};

// The converted picture's pixels as 0xRRGGBB, top row first.
std::vector<uint32_t> pixelsOf(const PixelImage& img) {
  // Reads three bytes per pixel with blue first, the 24-bit layout the converter produces whatever
  // the source depth.
  std::vector<uint32_t> out;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.row(y) + 3 * x;
      out.push_back((uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0]);
    }
  }
  return out;
}

struct ConversionCase {
  const char* what;
  Dib dib;
  std::vector<uint32_t> expected;  // top row first
};

TEST(ClipboardPicture, ConvertsEveryDepthToTwentyFourBitsBottomUp) {
  // Worked 1-bit case: the first stored row 10110000 01000000 gives the bits 1011000001 for ten
  // pixels, and index 1 is 0xFF8000, which is the second half of the expected list because
  // stored-first is the bottom row. In the 5-5-5 case 0x7C1F has red and blue at 31, shifted left
  // 3 to 0xF8. In the narrow case 0x3F0003FF masked with 0x3FF00000 is 1008, whose top eight bits
  // give 0xFC.
  const ConversionCase cases[] = {
      {"1 bit, default palette size",
       {10, 2, 1, 0, 40, 0, {}, {0x0000FF, 0xFF8000}, {{0b10110000, 0b01000000}, {0b00000000, 0b11000000}}},
       // stored first = bottom row
       {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0xFF8000, 0xFF8000,
        0xFF8000, 0x0000FF, 0xFF8000, 0xFF8000, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0xFF8000}},
      {"4 bits with a short palette: indexes past it are black",
       {3, 1, 4, 0, 40, 3, {}, {0x112233, 0x445566, 0x778899}, {{0x12, 0xF0}}},
       {0x445566, 0x778899, 0x000000}},
      {"8 bits",
       {3, 1, 8, 0, 40, 0, {}, std::vector<uint32_t>(256, 0x010203), {{0, 255, 7}}},
       {0x010203, 0x010203, 0x010203}},
      {"16 bits, default 5-5-5",
       {2, 1, 16, 0, 40, 0, {}, {}, {{0x1F, 0x7C, 0xE0, 0x03}}},  // 0x7C1F, 0x03E0
       {0xF800F8, 0x00F800}},
      {"16 bits, 5-6-5 bit fields",
       {2, 1, 16, 3, 40, 0, {0xF800, 0x07E0, 0x001F}, {}, {{0x00, 0xF8, 0xE0, 0x07}}},
       {0xF80000, 0x00FC00}},
      {"24 bits",
       {2, 1, 24, 0, 40, 0, {}, {}, {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06}}},
       {0x030201, 0x060504}},
      {"32 bits, default masks",
       {1, 1, 32, 0, 40, 0, {}, {}, {{0x11, 0x22, 0x33, 0x44}}},
       {0x332211}},
      {"32 bits, bit fields in another order",
       {1, 1, 32, 3, 40, 0, {0x000000FF, 0x0000FF00, 0x00FF0000}, {}, {{0x11, 0x22, 0x33, 0x44}}},
       {0x112233}},
      {"32 bits, narrow bit fields",
       {1, 1, 32, 3, 40, 0, {0x3FF00000, 0x000FFC00, 0x000003FF}, {}, {{0xFF, 0x03, 0x00, 0x3F}}},
       {0xFC00FF}},
      {"a palette on a 24-bit picture is skipped",
       {1, 1, 24, 0, 40, 2, {}, {0xABCDEF, 0x123456}, {{0x01, 0x02, 0x03}}},
       {0x030201}},
      {"top-down rows are turned over",
       {1, -2, 24, 0, 40, 0, {}, {}, {{0x01, 0x02, 0x03}, {0x04, 0x05, 0x06}}},
       {0x030201, 0x060504}},
  };
  for (const ConversionCase& c : cases) {
    const std::vector<uint8_t> bytes = c.dib.bytes();
    CollectingSink sink;
    const auto picture = readClipboardPicture(bytes.data(), bytes.size(), sink);
    // The first sink message is printed with the case name, so a refusal shows its reason.
    ASSERT_TRUE(picture.has_value()) << c.what << ": " << (sink.messages.empty() ? "" : sink.messages[0]);
    EXPECT_TRUE(sink.messages.empty()) << c.what;
    EXPECT_EQ(picture->width, c.dib.width) << c.what;
    // A negative height marks top-down rows, but the picture always reports the positive row
    // count.
    EXPECT_EQ(picture->height, std::abs(c.dib.height)) << c.what;
    EXPECT_EQ(pixelsOf(*picture), c.expected) << c.what;
    // The buffer holds exactly height rows of stride bytes, with nothing left over.
    EXPECT_EQ(picture->bytes.size(), picture->stride() * picture->height) << c.what;
  }
}

TEST(ClipboardPicture, RefusesWhatItCannotConvertWithItsMessage) {
  // Two rows of six bytes each, padded to eight, make 56 bytes in all.
  Dib plain{2, 2, 24, 0, 40, 0, {}, {}, {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // Copies the plain bitmap, applies one change and serialises it, so each refusal differs from
  // the plain bitmap in a single field.
  auto with = [&](auto change) {
    Dib d = plain;
    change(d);
    return d.bytes();
  };
  // Dropping the last byte removes only padding from the final row, so the reader must count
  // padded rows when it checks the length.
  std::vector<uint8_t> truncated = plain.bytes();
  truncated.resize(truncated.size() - 1);
  // The core-header case still writes all 40 bytes but claims 12. The V5 case is padded with zeros
  // up to 124. At four bytes an entry, 0x40000000 colours would need 4 GiB of palette.
  const Case cases[] = {
      {"nothing on the clipboard", {}, "クリップボードに画像データがありません"},
      {"a V5 header", with([](Dib& d) { d.headerSize = 124; }), "クリップボードヘッダサイズエラー"},
      {"a core header", with([](Dib& d) { d.headerSize = 12; }), "クリップボードヘッダサイズエラー"},
      {"shorter than its header", {40, 0, 0, 0, 1, 0}, "クリップボードヘッダサイズエラー"},
      {"run-length compression", with([](Dib& d) { d.compression = 1; }), "圧縮には対応していません"},
      {"PNG inside", with([](Dib& d) { d.compression = 5; }), "圧縮には対応していません"},
      {"2 bits per pixel", with([](Dib& d) { d.bits = 2; }), "この形式には対応していません"},
      {"zero width", with([](Dib& d) { d.width = 0; }), "この形式には対応していません"},
      {"pixels cut short", truncated, "この形式には対応していません"},
      {"palette past the end", with([](Dib& d) { d.colourCount = 0x40000000; }),
       "この形式には対応していません"},
      {"bit fields without their masks", with([](Dib& d) {
         // Bit fields at 32 bits need three 12-byte masks and pixel data after the header, and the
         // cleared rows leave none of these.
         d.compression = 3;
         d.bits = 32;
         d.rows.clear();
       }),
       "この形式には対応していません"},
  };
  for (const Case& c : cases) {
    CollectingSink sink;
    EXPECT_FALSE(readClipboardPicture(c.bytes.data(), c.bytes.size(), sink).has_value()) << c.what;
    // Each refusal reports exactly one message, never none and never several.
    ASSERT_EQ(sink.messages.size(), 1u) << c.what;
    EXPECT_EQ(sink.messages[0], c.message) << c.what;
  }
}

TEST(ClipboardPicture, HugeSizesAreRefusedNotAllocated) {
  // The header claims close to 2^62 one-bit pixels while only one 4-byte row follows, so the size
  // check must fail before any buffer is sized from the header.
  Dib huge{0x7FFFFFFF, 0x7FFFFFFF, 1, 0, 40, 0, {}, {0, 0xFFFFFF}, {{0xFF}}};
  const std::vector<uint8_t> bytes = huge.bytes();
  CollectingSink sink;
  EXPECT_FALSE(readClipboardPicture(bytes.data(), bytes.size(), sink).has_value());
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], "この形式には対応していません");
}

// ImageMagick writes a V5 header by default and the 40-byte one as BMP3.
TEST(BmpFile, ReadsFilesWithEveryHeaderThatToolsWrite) {
  // Skipped rather than failed when the ImageMagick converter is not installed.
  if (!test::haveTool("convert-im6.q16")) GTEST_SKIP() << "ImageMagick missing";
  const std::string dir = test::tempDir();
  // A horizontal gradient with one green point, so that a swapped or flipped row shows up as a
  // mismatch.
  const std::string source = "-size 13x7 gradient:red-blue -fill '#20E040' -draw 'point 3,2'";
  struct Variant {
    const char* what;
    const char* output;
  };
  const Variant variants[] = {
      {"V5, 24 bits", "BMP:v5.bmp"},
      {"40-byte header, 24 bits", "BMP3:v3.bmp"},
      {"V5, 32 bits with alpha in bit fields", "-alpha set -channel A -evaluate set 50% +channel BMP:a32.bmp"},
      {"40-byte header, 8-bit palette", "-type Palette BMP3:p8.bmp"},
  };
  for (const Variant& v : variants) {
    std::string file = v.output;
    // Keeps what follows the last colon, e.g. "-type Palette BMP3:p8.bmp" gives "p8.bmp".
    file = file.substr(file.rfind(':') + 1);
    ASSERT_EQ(test::run("cd '" + dir + "' && convert-im6.q16 " + source + " " + v.output), 0) << v.what;
    // The reference: ImageMagick's own 24-bit copy of that file, 40-byte header.
    ASSERT_EQ(test::run("cd '" + dir + "' && convert-im6.q16 " + file +
                        " -alpha off -type TrueColor BMP3:ref.bmp"),
              0);
    const test::Bmp ref = test::readBmp(dir + "/ref.bmp");
    ASSERT_EQ(ref.width, 13) << v.what;
    CollectingSink sink;
    const auto picture = readBmpFile(dir + "/" + file, sink);
    ASSERT_TRUE(picture.has_value()) << v.what << (sink.messages.empty() ? "" : sink.messages[0]);
    EXPECT_EQ(picture->width, 13);
    EXPECT_EQ(picture->height, 7);
    // Compared byte for byte, so both the row order and the stride must match ImageMagick's 24-bit
    // copy.
    EXPECT_EQ(picture->bytes, ref.rows) << v.what;
  }
}

TEST(BmpFile, RefusesBrokenFiles) {
  Dib plain{2, 1, 24, 0, 40, 0, {}, {}, {{1, 2, 3, 4, 5, 6}}};
  const std::vector<uint8_t> info = plain.bytes();
  // Prefixes a 14-byte file header ('BM', file size, reserved zero, pixel offset) and then drops
  // cut bytes from the end; offset 54 is 14 plus the 40-byte header.
  auto file = [&](uint32_t pixelOffset, std::size_t cut) {
    std::vector<uint8_t> v = {'B', 'M'};
    // 14 + 48 = 62 bytes: the file header, the info header and one padded 8-byte row.
    put32(v, static_cast<uint32_t>(14 + info.size()));
    put32(v, 0);
    put32(v, pixelOffset);
    v.insert(v.end(), info.begin(), info.end());
    v.resize(v.size() - cut);
    return v;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
  };
  // Offset 20 falls inside the info header and 5000 lies past the 62-byte file. Cutting 2 bytes
  // leaves the six pixel bytes but drops the row's padding.
  const Case cases[] = {
      {"well formed", file(54, 0), true},
      {"pixel offset past the end", file(5000, 0), false},
      {"pixel offset inside the header", file(20, 0), false},
      {"pixels cut short", file(54, 2), false},
      {"not a BMP", {'P', '6', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    CollectingSink sink;
    const auto picture = readBmpBytes(c.bytes.data(), c.bytes.size(), sink);
    EXPECT_EQ(picture.has_value(), c.ok) << c.what;
    // A message is expected exactly when the read fails.
    EXPECT_EQ(sink.messages.empty(), c.ok) << c.what;
  }
  CollectingSink sink;
  // A path that does not exist is refused with one message.
  EXPECT_FALSE(readBmpFile(test::tempDir() + "/missing.bmp", sink).has_value());
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], "読めません");
}

// Damaged bitmaps: every outcome is a picture of the header's size or one
// message, never a read outside the bytes.
TEST(ClipboardPicture, DamagedBytesGiveAPictureOrOneMessage) {
  // Nine 8-bit pixels pad to 12 bytes a row, so the file is 40 + 16 + 60 = 116 bytes; row 4's
  // index lies past the 4-entry palette.
  Dib base{9, 5, 8, 0, 40, 4, {}, {0x112233, 0x445566, 0x778899, 0xAABBCC}, {}};
  for (int r = 0; r < 5; ++r) base.rows.push_back(std::vector<uint8_t>(9, static_cast<uint8_t>(r)));
  const std::vector<uint8_t> good = base.bytes();
  // A fixed seed makes every run try the same 3000 damaged inputs.
  std::mt19937 rng(11);
  for (int trial = 0; trial < 3000; ++trial) {
    std::vector<uint8_t> bytes = good;
    // From one to four bytes are overwritten, cycling with the trial number.
    const int flips = 1 + trial % 4;
    for (int f = 0; f < flips; ++f) {
      // Mostly the header and palette, where the sizes live.
      const std::size_t at = rng() % (trial % 2 ? 60 : bytes.size());
      bytes[at] = static_cast<uint8_t>(rng());
    }
    // Every seventh trial is also cut to a random shorter length, which can be zero.
    if (trial % 7 == 0) bytes.resize(rng() % bytes.size());
    CollectingSink sink;
    const auto picture = readClipboardPicture(bytes.data(), bytes.size(), sink);
    if (picture) {
      EXPECT_TRUE(sink.messages.empty());
      EXPECT_EQ(picture->bytes.size(), picture->stride() * picture->height);
    } else {
      EXPECT_EQ(sink.messages.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace fnw
