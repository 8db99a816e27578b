#include "shell/core/hole_dialog_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ops/hole_list.h"
#include "test_pictures.h"
#include "test_support.h"

using namespace fnw;
using namespace fnw::shell;
using fnw::shell::testing::patternColour;
using fnw::shell::testing::patterned;
using fnw::shell::testing::setPixel;

namespace {

// A flat grey-blue picture with bright single pixels at the given places.
PixelImage flatWithHoles(int w, int h, std::initializer_list<std::pair<int, int>> holes) {
  PixelImage img;
  img.allocate(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setPixel(img, x, y, 0x646464);
  for (const auto& [x, y] : holes) setPixel(img, x, y, 0xC86464);  // red 200 among 100
  return img;
}

uint32_t pixelAt(const PixelImage& img, int x, int y) {
  const uint8_t* p = img.row(y) + static_cast<std::size_t>(x) * 3;
  return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Answers the list file dialogs as a user would, and notes where they started.
struct FakeChooser : HoleListFileChooser {
  std::optional<std::string> openAnswer, saveAnswer;
  std::string openedAt, savedFrom;
  std::optional<std::string> openList(const std::string& current) override {
    openedAt = current;
    return openAnswer;
  }
  std::optional<std::string> saveList(const std::string& startName) override {
    savedFrom = startName;
    return saveAnswer;
  }
};

}  // namespace

TEST(HoleDialogModel, OpensWithTheStoredSensitivityAndAnExistingListOnly) {
  const PixelImage pic = flatWithHoles(16, 16, {});
  const std::string dir = test::tempDir();
  const std::string list = dir + "/camera.aul";
  writeText(list, "FNWY-ANA-100\r\n");
  struct Case {
    int fhth;
    std::string holeList;
    int sensitivity;
    std::string listFile;
  } cases[] = {
      {150, list, 150, list},
      {0, list, 200, list},        // out of range reads as the default
      {256, "", 200, ""},
      {200, dir + "/gone.aul", 200, ""},  // a list that no longer exists
      {200, dir, 200, ""},                // a folder is no list
  };
  for (const Case& c : cases) {
    settings::Settings s;
    s.FHTH = c.fhth;
    s.HoleList = c.holeList;
    HoleDialogModel m(pic, s);
    EXPECT_EQ(m.sensitivity(), c.sensitivity) << c.fhth;
    EXPECT_EQ(m.listFile(), c.listFile) << c.holeList;
    EXPECT_EQ(m.autoEnabled(), !c.listFile.empty()) << c.holeList;
    EXPECT_EQ(m.selected(), -1);
    EXPECT_FALSE(m.sizeEnabled());
  }
}

TEST(HoleDialogModel, FindListsTheHolesWithTheirColumns) {
  const PixelImage pic = flatWithHoles(40, 30, {{5, 7}, {20, 12}});
  settings::Settings s;
  HoleDialogModel m(pic, s);
  CollectingSink sink;
  ASSERT_TRUE(m.find("200", sink));
  EXPECT_TRUE(sink.messages.empty());
  ASSERT_EQ(m.rowCount(), 2);
  const HoleRowText first = m.rowText(0);
  EXPECT_EQ(first.number, "  1");
  EXPECT_EQ(first.top, "7");
  EXPECT_EQ(first.left, "5");
  EXPECT_EQ(first.size, "");
  EXPECT_EQ(m.rowText(1).number, "  2");
  EXPECT_EQ(m.rowText(1).top, "12");
  EXPECT_EQ(m.rowText(1).left, "20");
  // The first hole is shown at once.
  EXPECT_EQ(m.selected(), 0);
  EXPECT_TRUE(m.sizeEnabled());
  EXPECT_EQ(m.selectedSize(), 0);

  // Less sensitive than the difference of 100: nothing is found.
  ASSERT_TRUE(m.find("150", sink));
  EXPECT_EQ(m.rowCount(), 0);
  EXPECT_EQ(m.selected(), -1);
}

TEST(HoleDialogModel, FindRefusesASensitivityOutsideItsRangeAndKeepsTheList) {
  const PixelImage pic = flatWithHoles(40, 30, {{5, 7}});
  settings::Settings s;
  HoleDialogModel m(pic, s);
  CollectingSink sink;
  ASSERT_TRUE(m.find(" 200 ", sink));
  ASSERT_EQ(m.rowCount(), 1);
  for (const char* typed : {"0", "256", "-5", "abc", "", "12x", "99999999999"}) {
    sink.messages.clear();
    EXPECT_FALSE(m.find(typed, sink)) << typed;
    ASSERT_EQ(sink.messages.size(), 1u) << typed;
    EXPECT_EQ(sink.messages[0], "1 から 255 までの整数を入力して下さい。");
    EXPECT_EQ(m.rowCount(), 1) << typed;
    EXPECT_EQ(m.sensitivity(), 200) << typed;
  }
}

TEST(HoleDialogModel, TooManyHolesEmptiesTheListWithTheMessage) {
  // A chequer of isolated bright pixels: far more than 99 holes.
  PixelImage pic = flatWithHoles(64, 64, {});
  for (int y = 2; y < 62; y += 3)
    for (int x = 2; x < 62; x += 3) setPixel(pic, x, y, 0xC86464);
  settings::Settings s;
  HoleDialogModel m(pic, s);
  CollectingSink sink;
  EXPECT_FALSE(m.find("200", sink));
  EXPECT_EQ(m.rowCount(), 0);
  EXPECT_EQ(m.selected(), -1);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_NE(sink.messages[0].find("検出した穴が多すぎて"), std::string::npos);
}

TEST(HoleDialogModel, SizeComputesTheCorrectionAndZeroClearsIt) {
  PixelImage pic = patterned(40, 30, 9);
  setPixel(pic, 10, 10, 0xFFFFFF);
  settings::Settings s;
  HoleDialogModel m(pic, s);
  CollectingSink sink;
  ASSERT_TRUE(m.find("255", sink));
  int row = -1;
  for (int i = 0; i < m.rowCount(); ++i)
    if (m.entries()[i].x == 10 && m.entries()[i].y == 10) row = i;
  ASSERT_GE(row, 0);
  m.select(row);

  // Size 1: the reference pixel becomes the mean of its eight neighbours.
  ASSERT_TRUE(m.setSize(1, sink));
  const HoleEntry& e = m.entries()[static_cast<std::size_t>(row)];
  EXPECT_EQ(e.size, 1);
  EXPECT_EQ(e.size2, 1);
  ASSERT_EQ(e.pixels.width, 1);
  int sum[3] = {0, 0, 0};
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      const uint32_t c = pixelAt(pic, 10 + dx, 10 + dy);
      sum[0] += c >> 16;
      sum[1] += (c >> 8) & 0xFF;
      sum[2] += c & 0xFF;
    }
  EXPECT_EQ(pixelAt(e.pixels, 0, 0),
            (uint32_t(sum[0] / 8) << 16) | (uint32_t(sum[1] / 8) << 8) | uint32_t(sum[2] / 8));
  EXPECT_EQ(m.rowText(row).size, "1");

  // Larger sizes give the same square as the operation itself.
  for (int n = 2; n <= 10; ++n) {
    ASSERT_TRUE(m.setSize(n, sink)) << n;
    HoleEntry direct;
    direct.x = 10;
    direct.y = 10;
    direct.size = n;
    ASSERT_TRUE(correctHole(pic, direct));
    EXPECT_EQ(m.entries()[static_cast<std::size_t>(row)].pixels.bytes, direct.pixels.bytes) << n;
    EXPECT_EQ(m.selectedSize(), n);
  }

  ASSERT_TRUE(m.setSize(0, sink));
  EXPECT_EQ(m.entries()[static_cast<std::size_t>(row)].size, 0);
  EXPECT_TRUE(m.entries()[static_cast<std::size_t>(row)].pixels.empty());
  EXPECT_EQ(m.rowText(row).size, "");
  EXPECT_TRUE(sink.messages.empty());
}

TEST(HoleDialogModel, ASizeWhoseSquareLeavesThePictureIsRefused) {
  // Holes one pixel from the left edge and one from the bottom edge.
  const PixelImage pic = flatWithHoles(32, 24, {{1, 10}, {20, 22}});
  settings::Settings s;
  HoleDialogModel m(pic, s);
  CollectingSink sink;
  ASSERT_TRUE(m.find("200", sink));
  ASSERT_EQ(m.rowCount(), 2);
  struct Case {
    int row, size;
    bool taken;
  } cases[] = {
      {0, 3, true},    // columns 0..2
      {0, 4, true},    // columns 0..3: the reference is the upper-left middle pixel
      {0, 5, false},   // column -1
      {1, 2, true},    // rows 22..23
      {1, 3, true},    // rows 21..23
      {1, 4, false},   // rows 21..24, one past the last row
  };
  for (const Case& c : cases) {
    m.select(c.row);
    ASSERT_TRUE(m.setSize(1, sink));
    sink.messages.clear();
    EXPECT_EQ(m.setSize(c.size, sink), c.taken) << c.row << " " << c.size;
    const HoleEntry& e = m.entries()[static_cast<std::size_t>(c.row)];
    if (c.taken) {
      EXPECT_TRUE(sink.messages.empty());
      EXPECT_EQ(e.size, c.size);
      EXPECT_EQ(e.pixels.width, c.size);
    } else {
      ASSERT_EQ(sink.messages.size(), 1u);
      EXPECT_EQ(sink.messages[0], HoleDialogModel::kSquareOutside);
      // The entry keeps its size and its correction.
      EXPECT_EQ(e.size, 1);
      EXPECT_EQ(e.size2, 1);
      EXPECT_EQ(e.pixels.width, 1);
    }
  }
}

TEST(HoleDialogModel, PreviewsShowThePictureAroundTheHoleGreyOutsideAndTheCorrection) {
  PixelImage pic = patterned(40, 30, 5);
  setPixel(pic, 6, 7, 0xFFFFFF);
  settings::Settings s;
  HoleDialogModel m(pic, s);
  CollectingSink sink;

  // Nothing selected: all grey, at sizes cut to multiples of 8.
  const PreviewImage empty = m.leftPreview(250, 100);
  EXPECT_EQ(empty.width, 248);
  EXPECT_EQ(empty.height, 96);
  for (uint32_t p : empty.pixels) ASSERT_EQ(p, kPreviewGrey);

  ASSERT_TRUE(m.find("255", sink));
  int row = -1;
  for (int i = 0; i < m.rowCount(); ++i)
    if (m.entries()[i].x == 6 && m.entries()[i].y == 7) row = i;
  ASSERT_GE(row, 0);
  m.select(row);
  ASSERT_TRUE(m.setSize(3, sink));
  const HoleEntry& e = m.entries()[static_cast<std::size_t>(row)];

  const PreviewImage left = m.leftPreview(256, 256);
  ASSERT_EQ(left.width, 256);
  ASSERT_EQ(left.height, 256);
  // The reference pixel sits at the centre; picture pixel (x, y) is at
  // (128 + x - 6, 128 + y - 7).
  for (int j = 0; j < 256; j += 7) {
    for (int i = 0; i < 256; i += 5) {
      const int x = i - 128 + 6, y = j - 128 + 7;
      uint32_t want = kPreviewGrey;
      if (x >= 5 && x <= 7 && y >= 6 && y <= 8) {
        want = pixelAt(e.pixels, x - 5, y - 6);
      } else if (x >= 0 && y >= 0 && x < 40 && y < 30) {
        want = pixelAt(pic, x, y);
      }
      ASSERT_EQ(left.at(i, j), want) << i << "," << j;
    }
  }
  EXPECT_EQ(left.at(128, 128), pixelAt(e.pixels, 1, 1));
  EXPECT_NE(left.at(128, 128), 0xFFFFFFu);  // the hole itself is mended
  EXPECT_EQ(left.at(128 - 6, 128 - 7), patternColour(0, 0, 5));
  EXPECT_EQ(left.at(128 - 7, 128), kPreviewGrey);
  EXPECT_EQ(left.at(128 + 34, 128 + 23), kPreviewGrey);

  // The right one: the central 32 x 32 of the left one, each pixel 8 x 8.
  const PreviewImage right = m.rightPreview(256, 256);
  ASSERT_EQ(right.width, 256);
  ASSERT_EQ(right.height, 256);
  for (int j = 0; j < 256; ++j)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(right.at(i, j), left.at(112 + i / 8, 112 + j / 8));
  EXPECT_EQ(right.at(128, 128), left.at(128, 128));
  EXPECT_EQ(right.at(135, 135), left.at(128, 128));
  EXPECT_EQ(right.at(136, 128), left.at(129, 128));
}

TEST(HoleDialogModel, ListFileButtons) {
  const PixelImage pic = flatWithHoles(40, 30, {{5, 7}, {20, 12}, {30, 20}});
  const std::string dir = test::tempDir();
  settings::Settings s;
  HoleDialogModel m(pic, s);
  CollectingSink sink;
  FakeChooser chooser;
  ASSERT_TRUE(m.find("200", sink));
  m.select(0);
  ASSERT_TRUE(m.setSize(3, sink));
  m.select(2);
  ASSERT_TRUE(m.setSize(2, sink));

  // Saving: a name without an extension gets ".aul"; the file holds the
  // corrected holes only, row first.
  chooser.saveAnswer = dir + "/camera";
  ASSERT_TRUE(m.saveList(chooser, sink));
  EXPECT_EQ(chooser.savedFrom, "");
  EXPECT_EQ(m.listFile(), dir + "/camera.aul");
  EXPECT_TRUE(m.autoEnabled());
  EXPECT_EQ(readText(dir + "/camera.aul"), "FNWY-ANA-100\r\n7,5,3,3\r\n20,30,2,2\r\n");

  // The next save dialog starts from that name without its extension.
  chooser.saveAnswer.reset();
  EXPECT_FALSE(m.saveList(chooser, sink));
  EXPECT_EQ(chooser.savedFrom, dir + "/camera");

  // A place that cannot be written: reported, the list file stays.
  writeText(dir + "/plain", "x");
  chooser.saveAnswer = dir + "/plain/list.aul";
  EXPECT_FALSE(m.saveList(chooser, sink));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(m.listFile(), dir + "/camera.aul");

  // Choosing a list starts from the current one; cancelling changes nothing.
  chooser.openAnswer.reset();
  EXPECT_FALSE(m.chooseList(chooser));
  EXPECT_EQ(chooser.openedAt, dir + "/camera.aul");
  EXPECT_EQ(m.listFile(), dir + "/camera.aul");
  writeText(dir + "/other.aul", "FNWY-ANA-100\r\n12,20,1,1\r\n");
  chooser.openAnswer = dir + "/other.aul";
  ASSERT_TRUE(m.chooseList(chooser));
  EXPECT_EQ(m.listFile(), dir + "/other.aul");
  // Choosing does not read it yet: the list is as it was until "自動".
  EXPECT_EQ(m.rowCount(), 3);
  ASSERT_TRUE(m.loadList(sink));
  ASSERT_EQ(m.rowCount(), 1);
  EXPECT_EQ(m.entries()[0].x, 20);
  EXPECT_EQ(m.entries()[0].y, 12);
  EXPECT_EQ(m.entries()[0].size, 1);
  EXPECT_EQ(m.entries()[0].pixels.width, 1);  // corrected at once
  EXPECT_EQ(m.selected(), 0);
}

TEST(HoleDialogModel, LoadingTellsWhatIsLeftOutAndKeepsTheListOnABadFile) {
  const PixelImage pic = flatWithHoles(40, 30, {{5, 7}});
  const std::string dir = test::tempDir();
  settings::Settings s;
  CollectingSink sink;

  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
    bool loads;
    int rows;  // after the load (1 = the found hole kept)
    std::string message;
  } cases[] = {
      {"inside", "FNWY-ANA-100\r\n7,5,3,3\r\n10,10,2,2\r\n", true, 2, ""},
      // A list from a larger picture: points past the right and bottom edges.
      {"outside", "FNWY-ANA-100\r\n7,5,3,3\r\n7,39,3,3\r\n40,10,1,1\r\n", true, 1,
       holesOutsideMessage(2)},
      {"all-outside", "FNWY-ANA-100\n100,100,1,1\n", true, 0, holesOutsideMessage(1)},
      {"header", "FNWY-ANA-101\r\n7,5,3,3\r\n", false, 1, "このファイルには対応していません"},
      {"no-newline", "FNWY-ANA-100", false, 1, "このファイルには対応していません"},
      {"missing", nullptr, false, 1, "リストファイル読み出しエラー"},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name + ".aul";
    writeText(path, "FNWY-ANA-100\r\n");
    s.HoleList = path;
    HoleDialogModel m(pic, s);
    if (c.text) writeText(path, c.text);
    else std::filesystem::remove(path);  // gone after the dialog opened
    ASSERT_TRUE(m.find("200", sink));
    ASSERT_EQ(m.rowCount(), 1);
    sink.messages.clear();
    EXPECT_EQ(m.loadList(sink), c.loads) << c.name;
    EXPECT_EQ(m.rowCount(), c.rows) << c.name;
    if (c.message.empty()) {
      EXPECT_TRUE(sink.messages.empty()) << c.name;
    } else {
      ASSERT_EQ(sink.messages.size(), 1u) << c.name;
      EXPECT_EQ(sink.messages[0], c.message) << c.name;
    }
  }
  EXPECT_EQ(holesOutsideMessage(2),
            "リストの 2 個の穴は画像の外にあるため、読み込みませんでした。");
}

TEST(HoleDialogModel, RunStoresTheSensitivityAndListAndHandsOverTheCorrectedHoles) {
  const PixelImage pic = flatWithHoles(40, 30, {{5, 7}, {20, 12}});
  const std::string dir = test::tempDir();
  writeText(dir + "/a.aul", "FNWY-ANA-100\r\n");
  settings::Settings s;
  s.FHTH = 180;
  s.HoleList = dir + "/a.aul";
  HoleDialogModel m(pic, s);
  CollectingSink sink;
  ASSERT_TRUE(m.find("200", sink));
  m.select(1);
  ASSERT_TRUE(m.setSize(3, sink));

  // A sensitivity typed out of range refuses "実行" and stores nothing.
  settings::Settings refused = s;
  EXPECT_FALSE(m.accept("300", refused, sink));
  EXPECT_EQ(refused.FHTH, 180);
  ASSERT_EQ(sink.messages.size(), 1u);

  settings::Settings done = s;
  done.HoleList = "elsewhere";
  const auto fill = m.accept("220", done, sink);
  ASSERT_TRUE(fill);
  ASSERT_EQ(fill->size(), 1u);
  EXPECT_EQ((*fill)[0].x, 20);
  EXPECT_EQ((*fill)[0].size, 3);
  EXPECT_EQ((*fill)[0].pixels.width, 3);
  EXPECT_EQ(done.FHTH, 220);
  EXPECT_EQ(done.HoleList, dir + "/a.aul");

  // Closing otherwise keeps the list file only.
  settings::Settings cancelled = s;
  cancelled.HoleList = "elsewhere";
  m.reject(cancelled);
  EXPECT_EQ(cancelled.HoleList, dir + "/a.aul");
  EXPECT_EQ(cancelled.FHTH, 180);

  // A HoleList naming a missing file goes back empty.
  settings::Settings missing;
  missing.HoleList = dir + "/none.aul";
  HoleDialogModel m2(pic, missing);
  m2.reject(missing);
  EXPECT_EQ(missing.HoleList, "");
}
