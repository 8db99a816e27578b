// The date stamp: glyph choice, drawing, edges, scale, position and the size
// step of date mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/message_sink.h"
#include "ops/date_imprint.h"
#include "ops/date_stamp.h"
#include "ops/document.h"
#include "ops/pixel_pictures.h"
#include "test_support.h"
#include "res/string_table.h"

namespace fnw {
namespace {

PixelRect picture(int w, int h) { return PixelRect{0, 0, w, h}; }

struct Bgr {
  int b, g, r;
  bool operator==(const Bgr&) const = default;
};

Bgr at(const PixelImage& img, int x, int y) {
  const uint8_t* p = img.row(y) + x * 3;
  return {p[0], p[1], p[2]};
}

constexpr Bgr kTransparent{0, 0, 1};
constexpr Bgr kDefaultInk{0x00, 0xCC, 0xFF};  // DateColor FFCC00: red FF, green CC

DateStampStyle fixedSize(int size) {
  DateStampStyle style;
  style.percent = false;
  style.size = size;
  return style;
}

// The stamp read back cell by cell (4·s by t pixels): '#' ink, '.' background.
// Every pixel of a cell must agree, or the cell reads '?'.
std::vector<std::string> cellsOf(const PixelImage& stamp, int s, int t) {
  std::vector<std::string> rows;
  for (int cy = 0; cy < stamp.height / t; ++cy) {
    std::string line;
    for (int cx = 0; cx < stamp.width / (4 * s); ++cx) {
      const Bgr first = at(stamp, cx * 4 * s, cy * t);
      char c = first == kTransparent ? '.' : first == kDefaultInk ? '#' : '?';
      for (int y = cy * t; y < (cy + 1) * t; ++y) {
        for (int x = cx * 4 * s; x < (cx + 1) * 4 * s; ++x) {
          if (!(at(stamp, x, y) == first)) c = '?';
        }
      }
      line += c;
    }
    rows.push_back(line);
  }
  return rows;
}

// 2004:10:05 in the normal set: 2 0 0 4, blank, 1 0, blank, blank, 5.
const std::vector<std::string> k20041005 = {
    ".###.###.###.#.#......#..###.........###",
    ".###.###.###.#.#......#..###.........###",
    "...#.#.#.#.#.#.#......#..#.#.........#..",
    "...#.#.#.#.#.#.#......#..#.#.........#..",
    "...#.#.#.#.#.#.#......#..#.#.........#..",
    "...#.#.#.#.#.#.#......#..#.#.........#..",
    "...#.#.#.#.#.#.#......#..#.#.........###",
    "...#.#.#.#.#.#.#......#..#.#.........###",
    ".###.#.#.#.#.###......#..#.#...........#",
    ".###.#.#.#.#.###......#..#.#...........#",
    ".#...#.#.#.#...#......#..#.#...........#",
    ".#...#.#.#.#...#......#..#.#...........#",
    ".#...#.#.#.#...#......#..#.#...........#",
    ".#...#.#.#.#...#......#..#.#...........#",
    ".###.###.###...#......#..###.........###",
    ".###.###.###...#......#..###.........###",
};

TEST(DateGlyphs, DigitsColonsAndLeadingZerosOfMonthAndDay) {
  struct Case {
    const char* date;
    std::vector<int> glyphs;
  } cases[] = {
      {"2004:10:05 12:34:56", {3, 1, 1, 5, 0, 2, 1, 0, 0, 6}},  // tens 1 of the month stays
      {"2004:01:05 00:00:00", {3, 1, 1, 5, 0, 0, 2, 0, 0, 6}},
      {"1999:12:31", {2, 10, 10, 10, 0, 2, 3, 0, 4, 2}},
      {"    :  :  ", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // a camera without a clock
      {"2004", {3, 1, 1, 5, 0, 0, 0, 0, 0, 0}},        // short text: blanks
  };
  for (const Case& c : cases) {
    const DateGlyphs g = dateGlyphs(c.date);
    EXPECT_EQ(std::vector<int>(g.index, g.index + 10), c.glyphs) << c.date;
  }
}

TEST(DateStamp, RendersTheDateInTheNormalSet) {
  CollectingSink sink;
  PixelImage stamp;
  ASSERT_TRUE(renderDateStamp("2004:10:05 08:09:10", fixedSize(1), picture(100, 100), stamp, sink));
  EXPECT_EQ(stamp.width, 160);
  EXPECT_EQ(stamp.height, 16);
  EXPECT_EQ(cellsOf(stamp, 1, 1), k20041005);
  EXPECT_TRUE(sink.messages.empty());
}

TEST(DateStamp, TallCharactersDoubleTheRowsAndScaleFillsWholeCells) {
  DateStampStyle style = fixedSize(2);
  style.tall = true;  // s = 2, t = 4
  CollectingSink sink;
  PixelImage stamp;
  ASSERT_TRUE(renderDateStamp("2004:10:05", style, picture(10, 10), stamp, sink));
  EXPECT_EQ(stamp.width, 320);
  EXPECT_EQ(stamp.height, 64);
  EXPECT_EQ(cellsOf(stamp, 2, 4), k20041005);
}

TEST(DateStamp, BoldSetAndColour) {
  DateStampStyle style = fixedSize(1);
  style.bold = true;
  style.colour = 0x123456;
  CollectingSink sink;
  PixelImage stamp;
  ASSERT_TRUE(renderDateStamp("8888:88:88", style, picture(10, 10), stamp, sink));
  // Bold 8: rows 5555335555335555; the middle bar is four rows thick.
  const Bgr ink{0x56, 0x34, 0x12};
  const char* rows = "5555335555335555";
  for (int y = 0; y < 16; ++y) {
    const bool full = rows[y] == '5';
    EXPECT_EQ(at(stamp, 4, y), ink) << y;                            // cell 1: ink in 3 and 5
    EXPECT_EQ(at(stamp, 8, y) == ink, full) << y;                    // cell 2: only in 5
    EXPECT_EQ(at(stamp, 0, y), kTransparent) << y;                   // cell 0 never
  }
}

TEST(DateStamp, NoDateReports275AndGivesNoStamp) {
  CollectingSink sink;
  PixelImage stamp;
  stamp.allocate(4, 4);
  EXPECT_FALSE(renderDateStamp("", fixedSize(3), picture(100, 100), stamp, sink));
  EXPECT_TRUE(stamp.empty());
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], stringText(275));
}

TEST(DateStamp, WhiteEdgeLiesInsideTheStrokes) {
  DateStampStyle style = fixedSize(1);
  style.frame = 2;  // white, thin: 1 pixel on a 160-pixel stamp
  CollectingSink sink;
  PixelImage stamp;
  ASSERT_TRUE(renderDateStamp("1111:11:11", style, picture(10, 10), stamp, sink));
  const Bgr white{255, 255, 255};
  // Glyph 1 is cell 2 of every row: a column 4 pixels wide (x 8..11), 16 high.
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(at(stamp, 7, y), kTransparent);
    EXPECT_EQ(at(stamp, 8, y), white) << y;
    EXPECT_EQ(at(stamp, 11, y), white) << y;
    const Bgr inner = (y == 0 || y == 15) ? white : kDefaultInk;
    EXPECT_EQ(at(stamp, 9, y), inner) << y;
    EXPECT_EQ(at(stamp, 10, y), inner) << y;
    EXPECT_EQ(at(stamp, 12, y), kTransparent);
  }
}

TEST(DateStamp, BlackThickEdgeAtTheRowEnd) {
  // A 9 ends its row with ink in the last cell, so runs reach the stamp's
  // right edge and still get their end painted.
  DateStampStyle style = fixedSize(4);  // 640 x 64
  style.frame = 1;
  style.frameWidth = 2;  // (640 + 100) / 200 = 3, within 64 / 16
  CollectingSink sink;
  PixelImage stamp;
  ASSERT_TRUE(renderDateStamp("9999:99:99", style, picture(10, 10), stamp, sink));
  const Bgr black{0, 0, 0};
  const int y = 32;  // a row of code 3 or 5 in every glyph: the last cell is ink
  for (int x = stamp.width - 3; x < stamp.width; ++x) EXPECT_EQ(at(stamp, x, y), black) << x;
  EXPECT_EQ(at(stamp, stamp.width - 4, y), kDefaultInk);
}

TEST(DateStamp, EdgeThickness) {
  struct Case {
    int frame, frameWidth, w, h, expected;
  } cases[] = {
      {2, 0, 320, 32, 1},     // white thin below 400: 1
      {2, 0, 480, 48, 2},     // white thin from 400: 2
      {1, 0, 480, 48, 1},     // black thin below 500: 1
      {1, 0, 640, 64, 2},
      {2, 2, 1600, 160, 8},   // thick: (1600 + 100) / 200
      {2, 2, 1600, 96, 6},    // capped at h / 16
      {2, 1, 1600, 160, 4},   // medium: (1600 + 200) / 400
      {2, 1, 320, 32, 1},     // medium below the base becomes the base
      {1, 5, 1600, 160, 8},   // a stored 5 counts as 2
      {1, -2, 320, 32, 2},    // an explicit two-pixel edge
      {1, -9, 320, 32, 2},    // still capped at h / 16
      {1, -2, 160, 16, 1},
      {2, 0, 480, 8, 1},      // never below 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edgeThickness(c.frame, c.frameWidth, c.w, c.h), c.expected)
        << c.frame << " " << c.frameWidth << " " << c.w << "x" << c.h;
  }
}

TEST(DateStamp, Scale) {
  struct Case {
    bool percent, tall;
    int size;
    PixelRect ref;
    int s, t;
  } cases[] = {
      {true, false, 3, picture(1600, 1200), 2, 2},  // (3600 / 100 + 8) / 16
      {true, true, 3, picture(1600, 1200), 1, 2},   // (3600 / 200 + 8) / 16
      {true, false, 10, picture(4000, 3000), 19, 19},
      {true, false, 3, picture(100, 80), 1, 1},     // at least 1
      {true, false, 3, PixelRect{800, 600, 1600, 1200}, 1, 1},  // the crop, not the picture
      {false, false, 5, picture(100, 80), 5, 5},
      {false, true, 5, picture(100, 80), 5, 10},
  };
  for (const Case& c : cases) {
    DateStampStyle style;
    style.percent = c.percent;
    style.tall = c.tall;
    style.size = c.size;
    const StampScale sc = stampScale(style, c.ref);
    EXPECT_EQ(sc.s, c.s) << c.size << " " << c.ref.width();
    EXPECT_EQ(sc.t, c.t) << c.size << " " << c.ref.width();
  }
}

TEST(DateStamp, Position) {
  struct Case {
    int origin, offset;
    bool percent;
    PixelRect ref;
    int w, h, x, y;
  } cases[] = {
      {3, 3, false, picture(1024, 768), 320, 32, 656, 688},   // bottom right
      {0, 3, false, picture(1024, 768), 320, 32, 48, 48},     // top left
      {1, 0, false, picture(1000, 700), 320, 32, 672, 0},     // 680 snaps down to 672
      {2, 0, false, picture(1000, 700), 320, 32, 0, 656},     // 668 snaps down to 656
      {3, 3, false, picture(200, 768), 320, 32, 0, 688},      // wider than the picture: at L
      {3, 3, false, PixelRect{104, 40, 904, 640}, 320, 32, 528, 560},  // within a crop
      {0, 3, false, PixelRect{104, 40, 904, 640}, 320, 32, 144, 80},
      {0, 0, false, PixelRect{104, 40, 904, 640}, 320, 32, 96, 32},    // the grid is the picture's
      {2, 10, false, picture(1024, 100), 320, 32, 160, 0},    // above the top: at T
      {3, 3, true, picture(1600, 1200), 320, 32, 1248, 1136}, // offsets 3%: (36 + 8) / 16 = 2
  };
  for (const Case& c : cases) {
    DateStampStyle style;
    style.origin = c.origin;
    style.offsetX = style.offsetY = c.offset;
    style.percent = c.percent;
    const StampPoint p = stampPosition(style, c.ref, c.w, c.h);
    EXPECT_EQ(p.x, c.x) << c.origin << " " << c.ref.left << "," << c.ref.top;
    EXPECT_EQ(p.y, c.y) << c.origin << " " << c.ref.left << "," << c.ref.top;
  }
}

TEST(DateStamp, SizeStepInDateMode) {
  struct Case {
    bool percent;
    PixelRect ref;
    int from;
    bool shrink;
    int to;
  } cases[] = {
      {false, picture(100, 100), 3, false, 4},
      {false, picture(100, 100), 10, false, 1},
      {false, picture(100, 100), 1, true, 10},
      {true, picture(1600, 1200), 3, false, 4},   // s 2 -> 3
      {true, picture(1600, 1200), 4, true, 3},    // s 3 -> 2 already at size 3
      {true, picture(1600, 1200), 9, false, 10},
      {true, picture(160, 120), 3, false, 1},     // s stays 1 up to 10: wraps to 1
      {true, picture(160, 120), 3, true, 10},     // down to 1 unchanged, then 10
  };
  for (const Case& c : cases) {
    DateStampStyle style;
    style.percent = c.percent;
    style.size = c.from;
    const int to = stepDateSize(style, c.ref, c.shrink);
    EXPECT_EQ(to, c.to) << c.from << (c.shrink ? " down" : " up");
    EXPECT_EQ(style.size, to);
  }
  EXPECT_EQ(dateSizeStatus(7), "日付サイズ＝7");
}

}  // namespace
}  // namespace fnw

// The imprint on JPEG pictures: which blocks change and what the stamp looks
// like once decoded.
namespace fnw {
namespace {

class DateImprintOnPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::haveTool("cjpeg") || !test::haveTool("exiftool")) GTEST_SKIP() << "cjpeg or exiftool missing";
    dir = test::tempDir();
  }
  // A flat dark 320 x 240 picture, 4:2:0, with or without a shooting date.
  std::string picture(const std::string& name, const std::string& date) {
    const std::string path = test::jpegOf(test::flatPicture(320, 240, 0x20, 0x30, 0x40), dir, name,
                                          "-quality 95 -sample 2x2", date);
    EXPECT_FALSE(path.empty());
    return path;
  }
  std::string dir;
};

// Percent off, size 2, tall: a 320 x 64 stamp of 8 x 4 pixel cells, at the
// bottom-left corner with no offset, so at (0, 176).
DateStampStyle bigBottomLeft() {
  DateStampStyle style = fixedSize(2);
  style.tall = true;
  style.origin = 2;
  style.offsetX = style.offsetY = 0;
  return style;
}

TEST_F(DateImprintOnPicture, ChangesOnlyTheBlocksUnderTheDigits) {
  Document doc;
  CollectingSink sink;
  ASSERT_TRUE(openDocument(doc, picture("dated", "2004:10:05 10:20:30"), sink));
  const std::vector<uint8_t> before = doc.image.jpegBuffer;

  DatePlacement placement;
  ASSERT_TRUE(placeDateStamp(doc.image, bigBottomLeft(), nullptr, placement, sink));
  EXPECT_EQ(placement.rect.left, 0);
  EXPECT_EQ(placement.rect.top, 176);
  EXPECT_EQ(placement.rect.right, 320);
  EXPECT_EQ(placement.rect.bottom, 240);

  ASSERT_EQ(imprintDate(doc, bigBottomLeft(), nullptr, sink), ImprintResult::Done);
  EXPECT_TRUE(sink.messages.empty());
  const PixelImage& stamp = placement.stamp;
  auto ink = [&](int x, int y) {
    if (y < 176) return false;
    const uint8_t* p = stamp.row(y - 176) + x * 3;
    return !(p[0] == 0 && p[1] == 0 && p[2] == 1);
  };
  const std::vector<std::string> changed = test::changedBlocks(before, doc.image.jpegBuffer);
  EXPECT_FALSE(changed.empty());
  EXPECT_EQ(changed, test::blocksHolding(before, ink));

  // Decoded, every cell of the stamp is bright where the digits are and dark
  // elsewhere: 2004, blank, 10, two blanks, 5.
  std::vector<std::string> cells;
  for (int cy = 0; cy < 16; ++cy) {
    std::string line;
    for (int cx = 0; cx < 40; ++cx) {
      int sum = 0;
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
          const uint8_t* p = doc.image.bitmap.row(176 + cy * 4 + y) + (cx * 8 + x) * 3;
          sum += (114 * p[0] + 587 * p[1] + 299 * p[2]) / 1000;
        }
      }
      line += sum / 32 > 120 ? '#' : '.';
    }
    cells.push_back(line);
  }
  EXPECT_EQ(cells, k20041005);
}

TEST_F(DateImprintOnPicture, WithoutADateReports275AndChangesNothing) {
  Document doc;
  CollectingSink sink;
  ASSERT_TRUE(openDocument(doc, picture("undated", ""), sink));
  const std::vector<uint8_t> before = doc.image.jpegBuffer;
  EXPECT_EQ(imprintDate(doc, bigBottomLeft(), nullptr, sink), ImprintResult::Skipped);
  EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(stringText(275))});
  EXPECT_EQ(doc.image.jpegBuffer, before);
}

TEST_F(DateImprintOnPicture, OtherColourTypesReport271) {
  Document doc;
  CollectingSink sink;
  ASSERT_TRUE(openDocument(doc, test::fixture("cmyk.jpg"), sink));
  const std::vector<uint8_t> before = doc.image.jpegBuffer;
  sink.messages.clear();
  EXPECT_EQ(imprintDate(doc, bigBottomLeft(), nullptr, sink), ImprintResult::Skipped);
  EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(stringText(271))});
  EXPECT_EQ(doc.image.jpegBuffer, before);
}

TEST_F(DateImprintOnPicture, TheCropIsTheReferenceArea) {
  Document doc;
  CollectingSink sink;
  doc.displayDecode = false;  // as the command line opens: the pass decodes when it needs pixels
  ASSERT_TRUE(openDocument(doc, picture("crop", "2004:10:05 10:20:30"), sink));
  const PixelRect crop{64, 32, 288, 208};
  DateStampStyle style;  // defaults: percent, size 3, bottom right, offsets 3
  DatePlacement placement;
  ASSERT_TRUE(placeDateStamp(doc.image, style, &crop, placement, sink));
  // m = 176: s = (528 / 100 + 8) / 16 = 0 -> 1; offsets (5 + 8) / 16 = 0.
  EXPECT_EQ(placement.rect.left, 128);  // 288 - 160 = 128
  EXPECT_EQ(placement.rect.top, 192);   // 208 - 16
  const std::vector<uint8_t> before = doc.image.jpegBuffer;
  ASSERT_EQ(imprintDate(doc, style, &crop, sink), ImprintResult::Done);
  const std::vector<std::string> changed = test::changedBlocks(before, doc.image.jpegBuffer);
  EXPECT_FALSE(changed.empty());
  for (const std::string& b : changed) {
    const int comp = b[0] - '0';
    const int row = std::stoi(b.substr(2));
    // Pixel rows 192..207 only: luma block rows 24 and 25, chroma row 12.
    EXPECT_TRUE(comp == 0 ? (row == 24 || row == 25) : row == 12) << b;
  }
}

}  // namespace
}  // namespace fnw
