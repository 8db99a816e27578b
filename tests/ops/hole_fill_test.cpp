// Hole filling on a JPEG picture: planted dead pixels are found, kept in a
// list file, and corrected by re-encoding only the blocks that hold them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/message_sink.h"
#include "ops/document.h"
#include "ops/hole_fill.h"
#include "ops/hole_finder.h"
#include "ops/hole_list.h"
#include "ops/pixel_pictures.h"
#include "test_support.h"

namespace fnw {
namespace {

struct Planted {
  int x, y;
  uint8_t r, g, b;
};

// Bright and dark singles, a bright horizontal and a dark vertical pair, on
// an even colour; the first pixel of each is where the hole is reported.
const Planted kPlanted[] = {
    {50, 40, 255, 255, 255},  {120, 80, 0, 0, 0},       {200, 100, 250, 250, 250},
    {201, 100, 240, 240, 240}, {250, 150, 10, 10, 10},  {250, 151, 0, 0, 0},
    {30, 200, 96, 128, 250},  // bright in blue only
};
const std::vector<std::pair<int, int>> kHoles = {{50, 40}, {120, 80}, {200, 100}, {250, 150}, {30, 200}};

class HoleFillOnPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::haveTool("cjpeg")) GTEST_SKIP() << "cjpeg missing";
    dir = test::tempDir();
    PixelImage img = test::flatPicture(320, 240, 96, 128, 160);
    for (const Planted& p : kPlanted) test::setPixel(img, p.x, p.y, p.r, p.g, p.b);
    // Full quality without subsampling keeps single pixels single.
    path = test::jpegOf(img, dir, "holes", "-quality 100 -sample 1x1");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(openDocument(doc, path, sink));
  }
  std::string dir;
  std::string path;
  Document doc;
  CollectingSink sink;
};

std::vector<std::pair<int, int>> positions(const std::vector<HoleEntry>& holes) {
  std::vector<std::pair<int, int>> xy;
  for (const HoleEntry& h : holes) xy.emplace_back(h.x, h.y);
  return xy;
}

TEST_F(HoleFillOnPicture, FoundListedCorrectedAndNothingElseChanges) {
  std::vector<HoleEntry> holes;
  ASSERT_TRUE(findHoles(doc.image.bitmap, 200, holes, sink));
  std::vector<std::pair<int, int>> expected = kHoles;
  std::sort(expected.begin(), expected.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
  ASSERT_EQ(positions(holes), expected);

  // Size 3 covers the pairs too; through a list file and back.
  for (HoleEntry& h : holes) h.size = h.size2 = 3;
  const std::string list = dir + "/camera.aul";
  ASSERT_TRUE(saveHoleList(list, holes, sink));
  std::vector<HoleEntry> loaded;
  ASSERT_TRUE(loadHoleList(list, doc.image.bitmap, loaded, sink));
  ASSERT_EQ(positions(loaded), expected);

  const std::vector<uint8_t> before = doc.image.jpegBuffer;
  ASSERT_TRUE(fillHoles(doc, loaded, sink));
  EXPECT_TRUE(sink.messages.empty());

  auto inSquare = [&](int x, int y) {
    for (const HoleEntry& h : loaded) {
      const PixelRect r = holeSquare(h.x, h.y, h.size);
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    }
    return false;
  };
  auto planted = [&](int x, int y) {
    for (const Planted& p : kPlanted) {
      if (p.x == x && p.y == y) return true;
    }
    return false;
  };
  // Every block with a planted pixel is rebuilt; a block that the squares
  // only graze may come out as it was (even colour at full quality), but
  // no block away from the squares changes.
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  const std::vector<std::string> changed = sorted(test::changedBlocks(before, doc.image.jpegBuffer));
  const std::vector<std::string> mayChange = sorted(test::blocksHolding(before, inSquare));
  const std::vector<std::string> mustChange = sorted(test::blocksHolding(before, planted));
  EXPECT_EQ(mustChange.size(), 15u);  // five blocks in each of three components
  EXPECT_TRUE(std::includes(mayChange.begin(), mayChange.end(), changed.begin(), changed.end()));
  EXPECT_TRUE(std::includes(changed.begin(), changed.end(), mustChange.begin(), mustChange.end()));

  // The planted pixels are gone: nothing is found any more, and each is
  // close to the background colour.
  std::vector<HoleEntry> after;
  ASSERT_TRUE(findHoles(doc.image.bitmap, 200, after, sink));
  EXPECT_TRUE(after.empty());
  for (const Planted& p : kPlanted) {
    const uint8_t* px = doc.image.bitmap.row(p.y) + p.x * 3;
    EXPECT_LE(std::abs(px[0] - 160), 4) << p.x << "," << p.y;
    EXPECT_LE(std::abs(px[1] - 128), 4) << p.x << "," << p.y;
    EXPECT_LE(std::abs(px[2] - 96), 4) << p.x << "," << p.y;
  }
}

TEST_F(HoleFillOnPicture, BatchTableFromAListFile) {
  // The batch opens without a display decode and reads the list once.
  const std::string list = dir + "/batch.aul";
  std::string text = "FNWY-ANA-100\r\n";
  for (auto [x, y] : kHoles) text += std::to_string(y) + "," + std::to_string(x) + ",3,3\r\n";
  text += "239,319,3,3\r\n";  // leaves the picture: skipped
  test::writeFile(list, std::vector<uint8_t>(text.begin(), text.end()));

  Document batchDoc;
  batchDoc.displayDecode = false;
  ASSERT_TRUE(openDocument(batchDoc, path, sink));
  const std::vector<uint8_t> before = batchDoc.image.jpegBuffer;
  ASSERT_TRUE(fillHolesFromTable(batchDoc, readBatchHoleList(list), sink));
  std::vector<HoleEntry> after;
  ASSERT_TRUE(findHoles(batchDoc.image.bitmap, 200, after, sink));
  EXPECT_TRUE(after.empty());
  EXPECT_FALSE(test::changedBlocks(before, batchDoc.image.jpegBuffer).empty());
}

TEST_F(HoleFillOnPicture, AnEmptyListWritesThePictureUnchanged) {
  const std::vector<uint8_t> before = doc.image.jpegBuffer;
  ASSERT_TRUE(fillHoles(doc, {}, sink));
  EXPECT_TRUE(test::changedBlocks(before, doc.image.jpegBuffer).empty());
}

}  // namespace
}  // namespace fnw
