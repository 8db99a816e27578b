// fennaway-cli info / decode / thumb: output, messages and exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace fnw {
namespace {

// The binary's path comes from the FNW_CLI_PATH macro, and every test below builds a shell command
// line from it and the quoted file names.
std::string cli() { return FNW_CLI_PATH; }

// Each fact is looked for with find as a whole "key: value" line ending in a newline, so the order
// of the lines and any extra lines do not matter. The first run throws its stderr away.
TEST(CliDecode, InfoPrintsTheFacts) {
  std::string out;
  ASSERT_EQ(test::run(cli() + " info '" + test::sourcePath("samples/sample.jpg") + "' 2>/dev/null", &out), 0);
  EXPECT_NE(out.find("width: 1280\n"), std::string::npos) << out;
  EXPECT_NE(out.find("height: 960\n"), std::string::npos);
  EXPECT_NE(out.find("colour: YCbCr\n"), std::string::npos);
  EXPECT_NE(out.find("mcu: 16x16\n"), std::string::npos);
  EXPECT_NE(out.find("exif date: 2004:10:05 12:34:56\n"), std::string::npos);
  EXPECT_NE(out.find("exif orientation: 1\n"), std::string::npos);
  // The progressive fixture must report the traits PO and the restart fixture R. Because the
  // newline is part of the search, a longer traits string fails.
  ASSERT_EQ(test::run(cli() + " info '" + test::fixture("s2x2_prog.jpg") + "'", &out), 0);
  EXPECT_NE(out.find("traits: PO\n"), std::string::npos) << out;
  ASSERT_EQ(test::run(cli() + " info '" + test::fixture("s2x2_rst1.jpg") + "'", &out), 0);
  EXPECT_NE(out.find("traits: R\n"), std::string::npos) << out;
}

// Only the width and the raw row bytes are held to djpeg's BMP, and the height is checked only
// through the row bytes.
TEST(CliDecode, DecodeWritesTheBitmapDjpegWrites) {
  std::string dir = test::tempDir();
  std::string file = test::fixture("s2x1_127x93.jpg");
  ASSERT_EQ(test::run(cli() + " decode '" + file + "' '" + dir + "/o.bmp'"), 0);
  test::Bmp ours = test::readBmp(dir + "/o.bmp");
  test::Bmp theirs = test::djpegBmp(file);
  EXPECT_EQ(ours.width, 127);
  EXPECT_EQ(ours.rows, theirs.rows);
}

// RGB rows as PIL reads a picture file (PNG, or djpeg's PPM/PGM), for
// comparing pixels across formats; empty when PIL cannot read it.
std::string rgbRows(const std::string& command) {
  // The status of the pipeline is ignored. PIL prints its mode, a space, the size as WxH, a space,
  // then the RGB bytes in hex. On failure nothing reaches stdout, no space is found, and the
  // result is empty.
  std::string out;
  test::run(command + " | /usr/bin/python3 -c \"import sys, io\nfrom PIL import Image\n"
            "im = Image.open(io.BytesIO(sys.stdin.buffer.read()))\n"
            "sys.stdout.write(im.mode + ' %dx%d ' % im.size + im.convert('RGB').tobytes().hex())\"",
            &out);
  // Cutting at the first space drops only the mode, so a grey PNG and djpeg's PGM both compare as
  // RGB. The size stays in, so a size mismatch still fails. For example, "L 61x45 0a0a0a" becomes
  // "61x45 0a0a0a".
  const std::size_t mode = out.find(' ');
  return mode == std::string::npos ? std::string() : out.substr(mode + 1);
}

// The mode is printed without a newline, so it can be compared directly with "RGB" or "L".
std::string pngMode(const std::string& png) {
  std::string out;
  test::run("/usr/bin/python3 -c \"from PIL import Image; print(Image.open('" + png +
                "').mode, end='')\"",
            &out);
  return out;
}

// decode writes PNG for a .png name: the pixels djpeg decodes, read back by
// PIL; grey pictures as grey PNG. The large picture needs many stored blocks.
TEST(CliDecode, PngHoldsThePixelsDjpegDecodes) {
  const std::string dir = test::tempDir();
  struct Case {
    const char* picture;
    const char* mode;
  } cases[] = {
      {"s2x1_127x93.jpg", "RGB"}, {"s2x2_prog.jpg", "RGB"}, {"grey_prog.jpg", "L"},
      {"large_444.jpg", "RGB"},   {"s1x1_1x1.jpg", "RGB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    const std::string file = test::fixture(c.picture), png = dir + "/o.png";
    // Every case writes to the same o.png, overwriting the one before it.
    ASSERT_EQ(test::run(cli() + " decode '" + file + "' '" + png + "'"), 0);
    EXPECT_EQ(pngMode(png), c.mode);
    const std::string ours = rgbRows("cat '" + png + "'");
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(ours, rgbRows("djpeg '" + file + "'"));
  }
  // The same for the thumbnail: its PNG shows what its BMP shows.
  const std::string photo = test::sourcePath("samples/sample.jpg");
  ASSERT_EQ(test::run(cli() + " thumb '" + photo + "' '" + dir + "/t.png'"), 0);
  ASSERT_EQ(test::run(cli() + " thumb '" + photo + "' '" + dir + "/t.bmp'"), 0);
  // The thumbnail is written twice, once as PNG and once as BMP. Both are read through PIL as RGB,
  // so the two formats must carry the same pixels.
  EXPECT_EQ(rgbRows("cat '" + dir + "/t.png'"), rgbRows("cat '" + dir + "/t.bmp'"));
}

// The output's extension picks the format; any other is refused before the
// picture is read, and nothing is written.
TEST(CliDecode, OutputFormatByExtension) {
  const std::string dir = test::tempDir();
  std::string file = test::fixture("s2x2_33x17.jpg");
  // The input is wrapped in quotes with a trailing space, so each case can append its output path
  // directly.
  file = std::string("'").append(file).append("' ");
  struct Case {
    std::string args;
    int status;
    const char* err;  // a part of stderr; empty: no message
  } cases[] = {
      {"decode " + file + dir + "/a.PNG", 0, ""},
      {"decode " + file + dir + "/a.Bmp", 0, ""},
      {"decode " + file + dir + "/a.jpg", 2, "the output name must end in .png or .bmp"},
      {"decode " + file + dir + "/a", 2, "the output name must end in .png or .bmp"},
      {"thumb " + file + dir + "/t.gif", 2, "the output name must end in .png or .bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string errFile = dir + "/err";
    EXPECT_EQ(test::run(cli() + " " + c.args + " 2>'" + errFile + "'"), c.status);
    const std::vector<uint8_t> e = test::readFile(errFile);
    const std::string err(e.begin(), e.end());
    // An empty expected message means stderr must be empty, not merely free of some text.
    if (*c.err) {
      EXPECT_NE(err.find(c.err), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
  // The accepted names are checked by their first bytes: the PNG must be longer than 8 bytes with
  // P as its second byte, and the BMP must start with B.
  EXPECT_EQ(test::readFile(dir + "/a.PNG").size() > 8 && test::readFile(dir + "/a.PNG")[1] == 'P', true);
  EXPECT_EQ(test::readFile(dir + "/a.Bmp")[0], 'B');
  EXPECT_FALSE(std::filesystem::exists(dir + "/a.jpg"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/t.gif"));
}

TEST(CliDecode, WarningsGoToStderrAndStillSucceed) {
  std::string dir = test::tempDir();
  std::vector<uint8_t> f = test::readFile(test::fixture("s2x2_320x240.jpg"));
  // Keeping the first two thirds of the file cuts the picture data short.
  f.resize(f.size() * 2 / 3);
  test::writeFile(dir + "/cut.jpg", f);
  std::string err;
  // The redirections in this order send stderr into the captured output and discard stdout. The
  // cut picture must still exit 0 and give a BMP of the full 240 rows.
  ASSERT_EQ(test::run(cli() + " decode '" + dir + "/cut.jpg' '" + dir + "/o.bmp' 2>&1 >/dev/null", &err), 0);
  EXPECT_EQ(err, "fennaway-cli: " + dir + "/cut.jpg: データが中断しています (the picture data is cut short)\n");
  EXPECT_EQ(test::readBmp(dir + "/o.bmp").height, 240);
}

TEST(CliDecode, FailuresAndUsage) {
  std::string dir = test::tempDir();
  test::writeFile(dir + "/empty.jpg", {});
  std::string err;
  // An empty file gives two messages, each prefixed with the program name and path, and exit
  // status 1.
  EXPECT_EQ(test::run(cli() + " decode '" + dir + "/empty.jpg' '" + dir + "/o.bmp' 2>&1", &err), 1);
  const std::string empty = "fennaway-cli: " + dir + "/empty.jpg: ";
  EXPECT_EQ(err, empty + "このＪＰＥＧファイルには画像がありません (the JPEG file holds no picture)\n" + empty +
                     "画像データの開始マークがみつかりません (not a JPEG file: no start-of-image marker)\n");
  EXPECT_EQ(test::run(cli() + " info '" + dir + "/missing.jpg' 2>&1", &err), 1);
  EXPECT_EQ(err, "fennaway-cli: " + dir + "/missing.jpg: 読めません (cannot read the file: No such file or directory)\n");
  // Usage errors exit with 2: a missing argument, an unknown option, an unknown command and no
  // command at all.
  EXPECT_EQ(test::run(cli() + " decode onlyone 2>/dev/null"), 2);
  EXPECT_EQ(test::run(cli() + " thumb a b --bogus 2>/dev/null"), 2);
  EXPECT_EQ(test::run(cli() + " nosuchcommand 2>/dev/null"), 2);
  EXPECT_EQ(test::run(cli() + " 2>/dev/null"), 2);
}

TEST(CliDecode, ThumbTurnsUprightUnlessAsked) {
  std::string dir = test::tempDir();
  std::string file = dir + "/o6.jpg";
  // The fixture is copied and its EXIF orientation set to 6. The && makes the run fail if either
  // step fails.
  ASSERT_EQ(test::run("cp '" + test::fixture("s2x2_320x240.jpg") + "' '" + file +
                      "' && exiftool -q -overwrite_original -Orientation#=6 '" + file + "'"),
            0);
  ASSERT_EQ(test::run(cli() + " thumb '" + file + "' '" + dir + "/t.bmp'"), 0);
  test::Bmp t = test::readBmp(dir + "/t.bmp");
  // Both sizes keep the 4:3 shape of the 320x240 picture at 96 by 72. With orientation 6 the
  // thumbnail is turned upright, and with --no-autorotate it is not.
  EXPECT_EQ(t.width, 72);
  EXPECT_EQ(t.height, 96);
  ASSERT_EQ(test::run(cli() + " thumb '" + file + "' '" + dir + "/u.bmp' --no-autorotate"), 0);
  test::Bmp u = test::readBmp(dir + "/u.bmp");
  EXPECT_EQ(u.width, 96);
  EXPECT_EQ(u.height, 72);
}

}  // namespace
}  // namespace fnw
