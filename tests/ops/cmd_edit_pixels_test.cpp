// fennaway-cli edit --date and --holes: the pixel edits of the batch from the
// command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ops/cli_run.h"
#include "ops/pixel_pictures.h"
#include "res/string_table.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::CliRun;

CliRun cli(const std::string& args) { return test::runCli(args); }

class EditPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::haveTool("cjpeg") || !test::haveTool("exiftool")) GTEST_SKIP() << "tools missing";
    dir = test::tempDir();
    ini = dir + "/date.ini";
    // Fixed size 2, bottom-left, no offset: a 320 x 32 stamp at (0, 208).
    const std::string text =
        "[User]\r\nDatePercent=0\r\nDateSize=2\r\nDateOrigin=2\r\nDateOffsetX=0\r\nDateOffsetY=0\r\n";
    test::writeFile(ini, std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::string picture(const std::string& name, const std::string& date, PixelImage img) {
    const std::string p = test::jpegOf(img, dir, name, "-quality 95", date);
    EXPECT_FALSE(p.empty());
    return p;
  }
  static std::vector<uint8_t> bytes(const std::string& path) { return test::readFile(path); }
  std::string dir;
  std::string ini;
};

TEST_F(EditPixels, DateStampsOnlyTheBottomRows) {
  const std::string in = picture("dated", "2004:10:05 10:20:30", test::flatPicture(320, 240, 40));
  const std::string out = dir + "/out.jpg";
  const CliRun r = cli("edit '" + in + "' '" + out + "' --date --ini '" + ini + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> changed = test::changedBlocks(bytes(in), bytes(out));
  EXPECT_FALSE(changed.empty());
  const std::vector<std::string> stampArea =
      test::blocksHolding(bytes(in), [](int, int y) { return y >= 208; });
  for (const std::string& b : changed) {
    EXPECT_NE(std::find(stampArea.begin(), stampArea.end(), b), stampArea.end()) << b;
  }
  // The first glyph, a 2, starts with a full top row in cells 1..3: x 8..31.
  const test::Bmp bmp = test::djpegBmp(out);
  ASSERT_EQ(bmp.width, 320);
  const std::size_t stride = (320 * 3 + 3) / 4 * 4;
  const uint8_t* topRow = bmp.rows.data() + (239 - 209) * stride;  // picture row 209
  EXPECT_GT(topRow[20 * 3 + 2], 200);                                // red of FFCC00
  EXPECT_LT(topRow[3 * 3 + 2], 80);                                  // cell 0 stays dark
}

TEST_F(EditPixels, WithACropTheStampGoesToTheCropsCorner) {
  const std::string in = picture("cropped", "2004:10:05 10:20:30", test::flatPicture(320, 240, 40));
  const std::string small = dir + "/small.ini";
  const std::string text = "[User]\r\nDatePercent=0\r\nDateSize=1\r\nDateOrigin=2\r\nDateOffsetX=0\r\nDateOffsetY=0\r\n";
  test::writeFile(small, std::vector<uint8_t>(text.begin(), text.end()));
  const std::string out = dir + "/out.jpg";
  // The crop (64, 32)-(288, 208): a 160 x 16 stamp at its bottom-left corner,
  // (64, 192) in the picture, so rows 160..175 of the written file.
  const CliRun r = cli("edit '" + in + "' '" + out + "' --crop 64,32,224,176 --date --ini '" + small + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  const test::Bmp bmp = test::djpegBmp(out);
  ASSERT_EQ(bmp.width, 224);
  ASSERT_EQ(bmp.height, 176);
  const std::size_t stride = (224 * 3 + 3) / 4 * 4;
  auto red = [&](int x, int y) { return bmp.rows[(175 - y) * stride + x * 3 + 2]; };
  EXPECT_GT(red(9, 160), 200);  // the 2's top bar, cells 1..3
  EXPECT_LT(red(1, 160), 80);   // cell 0
  EXPECT_LT(red(9, 150), 80);   // above the stamp
}

TEST_F(EditPixels, WithoutADateTheFileIsWrittenUnchanged) {
  const std::string in = picture("undated", "", test::flatPicture(320, 240, 40));
  const std::string out = dir + "/out.jpg";
  const CliRun r = cli("edit '" + in + "' '" + out + "' --date --ini '" + ini + "'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "fennaway-cli: " + in + ": " + std::string(stringText(275)) +
                       " (the picture has no Exif date; saved without it)\n");
  EXPECT_TRUE(test::changedBlocks(bytes(in), bytes(out)).empty());
}

TEST_F(EditPixels, HolesFromAListAreCorrected) {
  PixelImage img = test::flatPicture(64, 48, 100);
  test::setPixel(img, 10, 5, 250, 250, 250);
  test::setPixel(img, 40, 30, 0, 0, 0);
  const std::string in = test::jpegOf(img, dir, "holes", "-quality 100 -sample 1x1");
  ASSERT_FALSE(in.empty());
  const std::string list = dir + "/list.aul";
  ASSERT_EQ(cli("holes save '" + in + "' '" + list + "'").status, 0);

  const std::string out = dir + "/out.jpg";
  const CliRun r = cli("edit '" + in + "' '" + out + "' --holes '" + list + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(cli("holes find '" + out + "'").out, "");
  const std::vector<std::string> changed = test::changedBlocks(bytes(in), bytes(out));
  // Grey holes on grey: only the two luma blocks that hold them.
  EXPECT_EQ(changed, (std::vector<std::string>{"0:0,1", "0:3,5"}));

  // A list that cannot be read changes nothing, as in the batch.
  const std::string out2 = dir + "/out2.jpg";
  EXPECT_EQ(cli("edit '" + in + "' '" + out2 + "' --holes '" + dir + "/missing.aul'").status, 0);
  EXPECT_TRUE(test::changedBlocks(bytes(in), bytes(out2)).empty());
}

}  // namespace
}  // namespace fnw
