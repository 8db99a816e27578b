// fennaway-cli holes find / save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops/cli_run.h"
#include "ops/pixel_pictures.h"
#include "res/string_table.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::CliRun;

// Runs the CLI's holes subcommand through test::runCli and returns its status, stdout and stderr
// together.
CliRun holes(const std::string& args) { return test::runCli("holes " + args); }

// Each test gets a 64x48 picture of flat level 100 with one bright pixel at column 10, row 5 and a
// dark pair at columns 40 and 41, row 30. It is encoded at quality 100 without chroma subsampling
// so the spots survive compression, and the test is skipped where cjpeg is absent.
class HolesCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::haveTool("cjpeg")) GTEST_SKIP() << "cjpeg missing";
    dir = test::tempDir();
    PixelImage img = test::flatPicture(64, 48, 100);
    test::setPixel(img, 10, 5, 250, 250, 250);
    test::setPixel(img, 40, 30, 0, 0, 0);
    test::setPixel(img, 41, 30, 0, 0, 0);
    picture = test::jpegOf(img, dir, "p", "-quality 100 -sample 1x1");
    ASSERT_FALSE(picture.empty());
  }
  std::string dir;
  std::string picture;
};

TEST_F(HolesCommand, FindPrintsRowAndColumn) {
  const CliRun r = holes("find '" + picture + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  // Each hole prints as row,column. The adjacent dark pair at columns 40 and 41 comes out as one
  // line, at column 40.
  EXPECT_EQ(r.out, "5,10\n30,40\n");
  // At sensitivity 50 the threshold is 206: neither stands out that far.
  EXPECT_EQ(holes("find '" + picture + "' --sensitivity 50").out, "");
}

TEST_F(HolesCommand, SaveWritesEveryHoleAtTheSize) {
  const std::string list = dir + "/list.aul";
  const CliRun r = holes("save '" + picture + "' '" + list + "' --size 2");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<uint8_t> bytes = test::readFile(list);
  // The list is a header line followed by one row,column,width,height line per hole, with CRLF
  // endings. Here --size 2 gives each hole a 2x2 box.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "FNWY-ANA-100\r\n5,10,2,2\r\n30,40,2,2\r\n");
}

TEST_F(HolesCommand, TooManyHolesFailsWith294) {
  PixelImage img = test::flatPicture(64, 64, 100);
  // This places 100 bright pixels three apart: i % 20 picks columns 2 to 59 and i / 20 picks rows
  // 2 to 14.
  for (int i = 0; i < 100; ++i) test::setPixel(img, 2 + (i % 20) * 3, 2 + (i / 20) * 3, 250, 250, 250);
  const std::string many = test::jpegOf(img, dir, "many", "-quality 100 -sample 1x1");
  const CliRun r = holes("find '" + many + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The expected error is the program name, the file, string 294 with its first line break turned
  // into a space, then the hint.
  std::string text(stringText(294));
  text[text.find('\n')] = ' ';
  std::string expected = "fennaway-cli: ";
  expected.append(many).append(": ").append(text).append(" (too many holes found; lower the sensitivity)\n");
  EXPECT_EQ(r.err, expected);
}

TEST_F(HolesCommand, UsageErrors) {
  const std::string q = "'" + picture + "'";
  // Each of these should exit with status 2: no subcommand, no picture, an unknown subcommand,
  // sensitivity 0, size 11, and save without a list path.
  for (const std::string& args : std::vector<std::string>{"", "find", "look " + q, "find " + q + " --sensitivity 0",
                                                          "save " + q + " x.aul --size 11", "save " + q}) {
    EXPECT_EQ(holes(args).status, 2) << args;
  }
  EXPECT_EQ(holes("find '" + dir + "/missing.jpg'").status, 1);
}

}  // namespace
}  // namespace fnw
