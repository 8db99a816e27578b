/*
 * Checks that encodeBmp and writeBmpFile turn a PixelImage into a 24-bit, uncompressed, bottom-up
 * BMP. The headers are checked field by field, and each row's padding to 4 bytes must be zero. The
 * file must read back to the same bytes. ImageMagick must decode it to the same RGB as djpeg's BMP
 * of the same picture. Empty, short or unwritable input must fail without creating or changing a
 * file.
 */
#include "codec/bmp_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace fnw {
namespace {

// Byte 3 is cast before its shift, so a top byte of 0x80 or more is not shifted into the sign bit
// of an int.
uint32_t le32(const std::vector<uint8_t>& f, std::size_t at) {
  return static_cast<uint32_t>(f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) |
                               (static_cast<uint32_t>(f[at + 3]) << 24));
}
uint16_t le16(const std::vector<uint8_t>& f, std::size_t at) {
  return static_cast<uint16_t>(f[at] | (f[at + 1] << 8));
}

// Every pixel distinct, every padding byte zero (as allocate() leaves it).
PixelImage patterned(int w, int h) {
  // Each byte is 1 + 31y + 7x, wrapping modulo 256, so neighbouring bytes and rows differ and a
  // reversed or shifted row would not match.
  PixelImage img;
  EXPECT_TRUE(img.allocate(w, h));
  for (int y = 0; y < h; ++y) {
    uint8_t* row = img.row(y);
    for (int x = 0; x < w * 3; ++x) row[x] = static_cast<uint8_t>(1 + y * 31 + x * 7);
  }
  return img;
}

TEST(BmpWriter, HeadersDescribeA24BitBottomUpFile) {
  const PixelImage img = patterned(5, 3);
  const std::vector<uint8_t> f = encodeBmp(img);
  const uint32_t stride = 16;  // 15 bytes of pixels + 1 padding byte
  // The 54 bytes are the 14-byte file header plus the 40-byte info header.
  ASSERT_EQ(f.size(), 54u + stride * 3);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(le32(f, 2), f.size());       // file size
  EXPECT_EQ(le32(f, 6), 0u);             // reserved
  EXPECT_EQ(le32(f, 10), 54u);           // offset of the rows
  EXPECT_EQ(le32(f, 14), 40u);           // info header size
  EXPECT_EQ(le32(f, 18), 5u);            // width
  EXPECT_EQ(le32(f, 22), 3u);            // height, positive: bottom-up
  EXPECT_EQ(le16(f, 26), 1u);            // planes
  EXPECT_EQ(le16(f, 28), 24u);           // bits per pixel
  EXPECT_EQ(le32(f, 30), 0u);            // no compression
  EXPECT_EQ(le32(f, 34), stride * 3);    // image size
  // 2835 pixels per metre is 72 / 0.0254, rounded.
  EXPECT_EQ(le32(f, 38), 2835u);         // 72 dpi
  EXPECT_EQ(le32(f, 42), 2835u);
  EXPECT_EQ(le32(f, 46), 0u);            // no palette
  EXPECT_EQ(le32(f, 50), 0u);
  // The first stored row is the bottom picture row.
  EXPECT_EQ(f[54], img.row(2)[0]);
  EXPECT_EQ(f[54 + stride], img.row(1)[0]);
}

TEST(BmpWriter, RowsPaddedAndReadBackIdentically) {
  const std::string dir = test::tempDir();
  for (int w : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(testing::Message() << "width " << w);
    const PixelImage img = patterned(w, 3);
    const std::vector<uint8_t> f = encodeBmp(img);
    // Rounds up to a multiple of 4: widths 1, 2, 3, 4, 5 give 3, 6, 9, 12, 15 pixel bytes, stored
    // in rows of 4, 8, 12, 12 and 16 bytes.
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
    ASSERT_EQ(f.size(), 54 + stride * 3);
    for (std::size_t r = 0; r < 3; ++r) {
      for (std::size_t i = static_cast<std::size_t>(w) * 3; i < stride; ++i) {
        EXPECT_EQ(f[54 + r * stride + i], 0) << "padding byte " << i << " of row " << r;
      }
    }

    const std::string path = dir + "/w" + std::to_string(w) + ".bmp";
    std::string error;
    ASSERT_TRUE(writeBmpFile(path, img, &error)) << error;
    const test::Bmp back = test::readBmp(path);
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, 3);
    // The rows read back equal img.bytes byte for byte, padding included.
    EXPECT_EQ(back.rows, img.bytes);
  }
}

// An independent reader (ImageMagick) sees the same pixels in our file as in
// djpeg's BMP of the same picture, for widths with every padding amount.
TEST(BmpWriter, ImageMagickReadsOurFileLikeDjpegs) {
  // Skipped rather than failed when djpeg or ImageMagick is not installed.
  if (!test::haveTool("djpeg") || !test::haveTool("convert-im6.q16")) GTEST_SKIP() << "tools missing";
  const std::string dir = test::tempDir();
  for (const char* name : {"s1x1_1x1.jpg", "s2x2_2x2.jpg", "s2x1_17x9.jpg", "s1x1_127x93.jpg"}) {
    SCOPED_TRACE(name);
    const std::string theirs = dir + "/theirs.bmp";
    ASSERT_EQ(test::run("djpeg -bmp -outfile '" + theirs + "' '" + test::fixture(name) + "'"), 0);
    const test::Bmp decoded = test::readBmp(theirs);
    ASSERT_GT(decoded.width, 0);
    // Reuses djpeg's rows as the PixelImage's bytes, so both files carry the same pixel data and
    // only the writers differ.
    PixelImage img;
    img.width = decoded.width;
    img.height = decoded.height;
    img.bytes = decoded.rows;
    const std::string ours = dir + "/ours.bmp";
    ASSERT_TRUE(writeBmpFile(ours, img, nullptr));

    std::string theirRgb, ourRgb;
    // ImageMagick decodes each file to raw 8-bit RGB on stdout, with its warnings discarded.
    ASSERT_EQ(test::run("convert-im6.q16 '" + theirs + "' -depth 8 rgb:- 2>/dev/null", &theirRgb), 0);
    ASSERT_EQ(test::run("convert-im6.q16 '" + ours + "' -depth 8 rgb:- 2>/dev/null", &ourRgb), 0);
    EXPECT_EQ(ourRgb.size(), static_cast<std::size_t>(img.width) * img.height * 3);
    EXPECT_TRUE(ourRgb == theirRgb);
  }
}

TEST(BmpWriter, RefusesImagesItCannotDescribe) {
  const std::string dir = test::tempDir();
  std::string error;

  PixelImage empty;
  // A default PixelImage has no pixels. encodeBmp returns no bytes for it, and writeBmpFile fails
  // with a message and creates no file.
  EXPECT_TRUE(encodeBmp(empty).empty());
  EXPECT_FALSE(writeBmpFile(dir + "/empty.bmp", empty, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir + "/empty.bmp"));

  PixelImage shortBytes = patterned(4, 4);
  // One byte fewer than a 4 x 4 image needs is enough for encodeBmp to refuse it.
  shortBytes.bytes.pop_back();
  EXPECT_TRUE(encodeBmp(shortBytes).empty());

  // A failed write leaves an existing file alone.
  const std::string kept = dir + "/kept.bmp";
  ASSERT_TRUE(writeBmpFile(kept, patterned(2, 2), &error));
  const auto before = test::readFile(kept);
  // The failed write of an empty image leaves the earlier kept.bmp byte for byte as it was.
  EXPECT_FALSE(writeBmpFile(kept, empty, &error));
  EXPECT_EQ(test::readFile(kept), before);
  // A path under a folder that does not exist fails with a message.
  EXPECT_FALSE(writeBmpFile(dir + "/no/such/folder/x.bmp", patterned(2, 2), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace fnw
