/*
 * Checks the detail and caption text helpers against fixed expected strings: number grouping, the
 * detail lines built from a ThumbnailInfo, where the pop-up goes, names with and without
 * extension, and caption wrapping. captionLines gets its text widths from a callback, here
 * tenEach, so the expected line breaks follow from simple arithmetic.
 */
#include "browse/core/caption_text.h"
#include "browse/core/detail_text.h"

#include <gtest/gtest.h>

namespace fnw::browse {
namespace {

TEST(DetailText, ThousandsSeparators) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "0"},          {999, "999"},           {1000, "1,000"},
      {1005, "1,005"},   {999999, "999,999"},    {1000000, "1,000,000"},
      {1234567, "1,234,567"}, {4294967295u, "4294,967,295"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(withThousands(value), text) << value;
}

TEST(DetailText, EveryColourTypeAndStreamTrait) {
  ThumbnailInfo info;
  info.pictureWidth = 6000;
  info.pictureHeight = 4000;
  info.fileSize = 1234567;
  info.mcuWidth = 16;
  info.mcuHeight = 8;
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "???"},      {1, "GS"},        {2, "RGB"},        {3, "YCbCr"},
      {4, "CMYK"},     {5, "YCCK"},      {6, "???"},        {7, "???"},
      {3 | 8, "YCbCr 16x8 P"},  {3 | 16, "YCbCr 16x8 O"},  {3 | 24, "YCbCr 16x8 PO"},
      {3 | 32, "YCbCr 16x8 R"}, {3 | 40, "YCbCr 16x8 PR"}, {3 | 48, "YCbCr 16x8 OR"},
      {3 | 56, "YCbCr 16x8 POR"},
  };
  for (const auto& [flags, last] : cases) {
    info.flags = flags;
    std::string expected = "IMG_1.JPG\n6000x4000 (1,234,567)\n";
    expected += last;
    // With no trait bits above bit 2, the block size stands alone after the colour name. Otherwise
    // the case text already holds it, followed by P, O and R for bits 8, 16 and 32; 3|40 gives
    // "PR".
    if ((flags >> 3) == 0) expected += " 16x8";
    EXPECT_EQ(detailText("IMG_1.JPG", info), expected) << flags;
  }
}

TEST(DetailText, PopUpStaysInsideTheWorkArea) {
  EXPECT_EQ(popupLeft(100, 200, 1280), 100);
  EXPECT_EQ(popupLeft(1080, 200, 1280), 1080);  // ends exactly at the edge
  // 1100 + 200 passes 1280, so the pop-up moves left to 1280 − 200 = 1080.
  EXPECT_EQ(popupLeft(1100, 200, 1280), 1080);
}

// Every character 10 pixels wide, "…" too.
int tenEach(std::string_view s) {
  int n = 0;
  // UTF-8 continuation bytes (10xxxxxx) are not counted, so each code point, the three-byte "…"
  // included, adds ten pixels.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return 10 * n;
}

TEST(CaptionText, NameWithoutExtensionUnlessAsked) {
  EXPECT_EQ(captionName("IMG_0001.JPG", false), "IMG_0001");
  EXPECT_EQ(captionName("IMG_0001.JPG", true), "IMG_0001.JPG");
  EXPECT_EQ(captionName("a.b.jpeg", false), "a.b");
  EXPECT_EQ(captionName("noext", false), "noext");
  // A name that is all extension leaves nothing.
  EXPECT_EQ(captionName(".jpg", false), "");
}

TEST(CaptionText, LinesBreakAtBlanksThenAnywhereWithAnEllipsisAtTheEnd) {
  struct Case {
    const char* text;
    int width;
    int maxLines;
    std::vector<std::string> lines;
  } cases[] = {
      {"short", 96, 2, {"short"}},
      {"holiday in kyoto", 96, 2, {"holiday", "in kyoto"}},
      {"abcdefghijklmnop", 96, 2, {"abcdefghi", "jklmnop"}},           // no blank: between characters
      {"abcdefghijklmnopqrstuvwxyz", 96, 2, {"abcdefghi", "jklmnopq\xE2\x80\xA6"}},
      {"abcdefghijk", 96, 1, {"abcdefgh\xE2\x80\xA6"}},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE5\x86\x99\xE7\x9C\x9F", 30, 2,
       {"\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE", "\xE5\x86\x99\xE7\x9C\x9F"}},  // 日本の / 写真
      {"Tom & Jerry", 200, 2, {"Tom & Jerry"}},                         // "&" stays as it is
      {"", 96, 2, {}},
  };
  // At width 96 a line holds nine ten-pixel characters; a cut last line keeps eight plus the
  // ellipsis, as "jklmnopq…" shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(captionLines(c.text, c.width, c.maxLines, tenEach), c.lines);
  }
}

TEST(CaptionText, BrokenUtf8StillWalksForward) {
  const std::string text = "\xFF\xFE\xE6\x97" "abc";  // stray bytes and a cut sequence
  const auto lines = captionLines(text, 30, 3, tenEach);
  std::string joined;
  for (const auto& l : lines) joined += l;
  // Joining the lines gives back the input exactly, so malformed bytes are neither dropped nor
  // repeated.
  EXPECT_EQ(joined, text);
}

}  // namespace
}  // namespace fnw::browse
