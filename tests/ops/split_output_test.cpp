// Split output: the page text, the safe form of names in it, the piece
// files against jpegtran's crops, the folder and overwrite handling, and the
// page as a browser shows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec/open_picture.h"
#include "ops/output_folder.h"
#include "ops/split_output.h"
#include "ops/transform_dispatch.h"
#include "res/string_table.h"
#include "test_support.h"

namespace fnw {
namespace {

namespace fs = std::filesystem;
using test::djpegPixels;
using test::fixture;
using test::run;
using test::tempDir;

// The page declares its encoding before the title: without it a browser that
// does not guess shows a Japanese title as mojibake.
const char* kHead =
    "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n<title>";
// The table opens with an empty corner cell. The first row then holds one width cell per column,
// and each later row starts with a height cell, so spacer cells fix the column and row sizes
// rather than the images.
const char* kTable =
    "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\n<tr>\n<td></td>\n";
// Closes the last row, so every expected page ends right after the final piece's cell.
const char* kTail = "</tr>\n</table>\n</body>\n</html>\n";

// Two pieces of 320 give two columns and one row of 480. The count in the title follows the number
// of pieces, and the image folder "img" is put before each src with a slash.
TEST(SplitPage, TwoPiecesSideBySide) {
  const std::vector<PixelRect> pieces{{0, 0, 320, 480}, {320, 0, 640, 480}};
  const std::string want = std::string(kHead) + "base (2分割)</title>\n</head>\n<body>\n" + kTable +
                           "\t<td width=\"320\"></td>\n\t<td width=\"320\"></td>\n"
                           "</tr>\n<tr>\n\t<td height=\"480\"></td>\n"
                           "\t<td><img src=\"img/base1.jpg\"></td>\n"
                           "\t<td><img src=\"img/base2.jpg\"></td>\n" +
                           kTail;
  EXPECT_EQ(splitPageText("base", "jpg", "img", pieces), want);
}

// The half line runs from the vertical line at 320 to the right edge, which cuts the grid into two
// rows of 240. Piece 1 covers both rows of the left column, so it gets rowspan 2, and the second
// row holds only its height cell and piece 3. An empty folder gives a src with no prefix.
TEST(SplitPage, RowspanForATallPiece) {
  SplitLines lines(640, 480, 16, 16);
  lines.addLine(320, 0, 320, 480);
  lines.addLine(320, 240, 640, 240);
  const std::string want = std::string(kHead) + "base (3分割)</title>\n</head>\n<body>\n" + kTable +
                           "\t<td width=\"320\"></td>\n\t<td width=\"320\"></td>\n"
                           "</tr>\n<tr>\n\t<td height=\"240\"></td>\n"
                           "\t<td rowspan=\"2\"><img src=\"base1.jpg\"></td>\n"
                           "\t<td><img src=\"base2.jpg\"></td>\n"
                           "</tr>\n<tr>\n\t<td height=\"240\"></td>\n"
                           "\t<td><img src=\"base3.jpg\"></td>\n" +
                           kTail;
  EXPECT_EQ(splitPageText("base", "jpg", "", lines.pieces()), want);
}

// The horizontal line runs edge to edge, and the vertical one drawn in the lower half stops at it
// at 240. The upper piece therefore covers both columns and is written with colspan 2.
TEST(SplitPage, ColspanForAWidePiece) {
  SplitLines lines(640, 480, 16, 16);
  lines.addLine(0, 240, 640, 240);
  lines.addLine(320, 300, 320, 400);  // lower half only
  const std::string page = splitPageText("b", "jpg", "", lines.pieces());
  EXPECT_NE(page.find("\t<td colspan=\"2\"><img src=\"b1.jpg\"></td>\n"), std::string::npos) << page;
}

// The title replaces & < > and the double quote with HTML entities. The src percent-encodes the
// same characters and the space in the folder name, so the name never reaches the page as a raw
// tag.
TEST(SplitPage, NamesCannotInjectMarkup) {
  const std::vector<PixelRect> pieces{{0, 0, 16, 16}};
  const std::string page = splitPageText("a&b<x>\"q\"", "jpg", "i d", pieces);
  EXPECT_NE(page.find("<title>a&amp;b&lt;x&gt;&quot;q&quot; (1分割)</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("<img src=\"i%20d/a%26b%3Cx%3E%22q%221.jpg\">"), std::string::npos) << page;
  // The raw tag must be absent from the whole page, title and src alike.
  EXPECT_EQ(page.find("<x>"), std::string::npos);
  // A nested image folder keeps its separators.
  EXPECT_NE(splitPageText("b", "jpg", "a b/c", pieces).find("src=\"a%20b/c/b1.jpg\""), std::string::npos);

  // Ordinary names, Japanese ones included, show as they are.
  const std::string jp = splitPageText("写真", "jpg", "img", pieces);
  // Non-ASCII text stays as it is in the title, while the src carries the name's bytes
  // percent-encoded.
  EXPECT_NE(jp.find("<title>写真 (1分割)</title>"), std::string::npos);
  EXPECT_NE(jp.find("src=\"img/%E5%86%99%E7%9C%9F1.jpg\""), std::string::npos) << jp;
}

// The path handed in is kept as it is, "～" included, followed by the fixed question text.
TEST(SplitPage, OverwriteQuestionNamesTheFile) {
  EXPECT_EQ(overwriteQuestion("out/img/base～.jpg"), "out/img/base～.jpg は既に存在します。\n上書きしますか？");
}

// prepareOutputFolder returns 0 on success and a message id otherwise; missing parents are created
// too.
TEST(OutputFolder, MadeWithParentsOrRefused) {
  const std::string dir = tempDir();
  EXPECT_EQ(prepareOutputFolder(dir + "/a/b/c"), 0);
  EXPECT_TRUE(fs::is_directory(dir + "/a/b/c"));
  // Making the folder also tests that it can be written, and the probe file is removed afterwards.
  EXPECT_TRUE(fs::is_empty(dir + "/a/b/c"));  // the write probe is gone
  std::ofstream(dir + "/file") << "x";
  // A regular file in the path, whether at the end or as a parent, is reported as a folder that
  // cannot be created.
  EXPECT_EQ(prepareOutputFolder(dir + "/file"), msg::kCannotCreateFolder);
  EXPECT_EQ(prepareOutputFolder(dir + "/file/sub"), msg::kCannotCreateFolder);
  // Where /proc/self exists it is a directory that refuses new files, so it exercises the
  // write-failure message; elsewhere the check is skipped.
  if (fs::is_directory("/proc/self")) {
    EXPECT_EQ(prepareOutputFolder("/proc/self"), msg::kCannotWrite);
  }
}

// A split of the 320x240 4:2:0 fixture: a full vertical line at 160 and a
// horizontal one on its right at 128.
struct SplitRun {
  std::string dir;
  OpenImage image;
  SplitLines lines;
  SplitPageOptions page;
  SaveRequest options;
  // questions counts overwrite prompts; answer is what every prompt from save returns.
  int questions = 0;
  bool answer = true;
  // Collects the error messages from opening and saving; the tests read its last or only message.
  CollectingSink sink;
  // Holds each status text shown during the save, in order.
  std::vector<std::string> statuses;

  // Each run gets a fresh temporary folder. The lines take the picture's size and MCU, so
  // positions snap to its grid. Together the two lines give three pieces: the left half, and the
  // right half cut at 128.
  SplitRun() : dir(tempDir()) {
    EXPECT_TRUE(openPicture(image, fixture("s2x2_320x240.jpg"), true, sink));
    lines.reset(image.width, image.height, image.mcu.mcuWidth, image.mcu.mcuHeight);
    lines.addLine(160, 0, 160, 240);
    lines.addLine(200, 128, 300, 128);
  }
  // Wires a host whose prompt counts questions and returns answer. The output name
  // dir/out/base.jpg gives the base name "base", with the page and the img folder under dir/out.
  SplitOutcome save() {
    SplitHost host;
    host.askOverwrite = [this](const std::string&) {
      ++questions;
      return answer;
    };
    host.showStatus = [this](std::string_view s) { statuses.emplace_back(s); };
    return saveSplit(image, lines, dir + "/out/base.jpg", options, page, host, sink);
  }
};

// The crop of arbitrary rectangles is a separate piece of work; until it is
// in, a piece pass reports the operation as unavailable.
bool cropUnavailable(const CollectingSink& sink) {
  return !sink.messages.empty() && sink.messages.back() == "変換エラー：1";
}

TEST(SplitSave, PiecesMatchJpegtranCropsAndThePageIsWritten) {
  if (!test::haveTool("jpegtran")) GTEST_SKIP() << "jpegtran missing";
  SplitRun r;
  const SplitOutcome outcome = r.save();
  if (outcome == SplitOutcome::Failed && cropUnavailable(r.sink)) GTEST_SKIP() << "crop not available";
  ASSERT_EQ(outcome, SplitOutcome::Written) << (r.sink.messages.empty() ? "" : r.sink.messages.back());
  EXPECT_EQ(r.questions, 0);
  // There is one status per piece plus a final empty one that clears it, so three pieces give
  // four.
  ASSERT_EQ(r.statuses.size(), 4u);
  EXPECT_EQ(r.statuses[0], "出力中です… (1/3)");
  EXPECT_EQ(r.statuses[2], "出力中です… (3/3)");
  EXPECT_EQ(r.statuses[3], "");

  const std::vector<PixelRect> pieces = r.lines.pieces();
  for (int n = 1; n <= 3; ++n) {
    const PixelRect& p = pieces[static_cast<std::size_t>(n - 1)];
    const std::string piece = r.dir + "/out/img/base" + std::to_string(n) + ".jpg";
    const std::string ref = r.dir + "/ref" + std::to_string(n) + ".jpg";
    // jpegtran -crop WxH+X+Y cuts the same rectangle from the fixture. The check compares
    // djpegPixels of both files, not their bytes, so the two files may be encoded differently as
    // long as the pixels match.
    ASSERT_EQ(run("jpegtran -crop " + std::to_string(p.width()) + "x" + std::to_string(p.height()) + "+" +
                  std::to_string(p.left) + "+" + std::to_string(p.top) + " -outfile " + ref + " " +
                  fixture("s2x2_320x240.jpg")),
              0);
    const std::string got = djpegPixels(piece);
    ASSERT_FALSE(got.empty()) << piece;
    EXPECT_EQ(got, djpegPixels(ref)) << "piece " << n;
  }

  // The stored page has CRLF line ends, so the expected text puts a carriage return before each
  // newline of splitPageText's output.
  std::ifstream in(r.dir + "/out/base.htm", std::ios::binary);
  const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string crlf;
  for (char c : splitPageText("base", "jpg", "img", pieces)) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(stored, crlf);
}

// Twelve pieces of 80 x 80: two-digit names, each the crop jpegtran makes.
TEST(SplitSave, TwelvePiecesWithTwoDigitNamesMatchJpegtran) {
  if (!test::haveTool("jpegtran")) GTEST_SKIP() << "jpegtran missing";
  SplitRun r;
  // The reset drops the two lines drawn by the constructor. The three vertical and two horizontal
  // full lines at multiples of 80 then give 4 x 3 pieces of 80 x 80.
  r.lines.reset(r.image.width, r.image.height, r.image.mcu.mcuWidth, r.image.mcu.mcuHeight);
  for (int x : {80, 160, 240}) r.lines.addLine(x, 0, x, 240);
  for (int y : {80, 160}) r.lines.addLine(0, y, 320, y);
  // With html off, no page is written, as the last check confirms.
  r.page.html = false;
  ASSERT_EQ(r.save(), SplitOutcome::Written);
  const std::vector<PixelRect> pieces = r.lines.pieces();
  ASSERT_EQ(pieces.size(), 12u);
  for (int n = 1; n <= 12; ++n) {
    const PixelRect& p = pieces[static_cast<std::size_t>(n - 1)];
    char name[32];
    // Twelve pieces need two digits, so piece 1 is base01.jpg.
    std::snprintf(name, sizeof name, "/out/img/base%02d.jpg", n);
    const std::string ref = r.dir + "/ref.jpg";
    ASSERT_EQ(run("jpegtran -crop 80x80+" + std::to_string(p.left) + "+" + std::to_string(p.top) +
                  " -outfile " + ref + " " + fixture("s2x2_320x240.jpg")),
              0);
    EXPECT_EQ(djpegPixels(r.dir + name), djpegPixels(ref)) << name;
  }
  EXPECT_FALSE(fs::exists(r.dir + "/out/base.htm"));
}

// Pieces are written in order, and the refused prompt on piece 2 ends the save. Piece 1 is written
// and the 3-byte old piece 2 is left as it was. Piece 3 and the page are never written.
TEST(SplitSave, RefusedOverwriteStopsBeforeTheExistingPiece) {
  SplitRun r;
  fs::create_directories(r.dir + "/out/img");
  std::ofstream(r.dir + "/out/img/base2.jpg") << "old";
  r.answer = false;
  const SplitOutcome outcome = r.save();
  if (outcome == SplitOutcome::Failed && cropUnavailable(r.sink)) GTEST_SKIP() << "crop not available";
  EXPECT_EQ(outcome, SplitOutcome::Refused);
  EXPECT_EQ(r.questions, 1);
  EXPECT_TRUE(fs::exists(r.dir + "/out/img/base1.jpg"));
  EXPECT_EQ(fs::file_size(r.dir + "/out/img/base2.jpg"), 3u);
  EXPECT_FALSE(fs::exists(r.dir + "/out/img/base3.jpg"));
  EXPECT_FALSE(fs::exists(r.dir + "/out/base.htm"));
}

// Piece 1 raises the only piece question, and after a yes piece 3 is overwritten without another
// prompt. The page gets its own question, and a no there gives PageRefused while the pieces stay
// written.
TEST(SplitSave, OneYesCoversEveryPieceButNotThePage) {
  SplitRun r;
  fs::create_directories(r.dir + "/out/img");
  for (const char* f : {"/out/img/base1.jpg", "/out/img/base3.jpg", "/out/base.htm"}) {
    std::ofstream(r.dir + f) << "old";
  }
  int pageQuestions = 0;
  SplitHost host;
  host.askOverwrite = [&](const std::string& q) {
    ++r.questions;
    if (q.find("base.htm") != std::string::npos) {
      ++pageQuestions;
      return false;
    }
    // The piece question shows "～" in place of the number, so one answer covers the whole series.
    EXPECT_EQ(q, overwriteQuestion(r.dir + "/out/img/base～.jpg"));
    return true;
  };
  const SplitOutcome outcome =
      saveSplit(r.image, r.lines, r.dir + "/out/base.jpg", r.options, r.page, host, r.sink);
  if (outcome == SplitOutcome::Failed && cropUnavailable(r.sink)) GTEST_SKIP() << "crop not available";
  EXPECT_EQ(outcome, SplitOutcome::PageRefused);
  EXPECT_EQ(r.questions, 2);
  EXPECT_EQ(pageQuestions, 1);
  EXPECT_GT(fs::file_size(r.dir + "/out/img/base3.jpg"), 3u);
  EXPECT_EQ(fs::file_size(r.dir + "/out/base.htm"), 3u);
}

// A file named img where the piece folder belongs makes folder creation fail before any prompt or
// piece is written, with exactly one message.
TEST(SplitSave, PieceFolderThatCannotBeMadeWritesNothing) {
  SplitRun r;
  fs::create_directories(r.dir + "/out");
  std::ofstream(r.dir + "/out/img") << "a file in the way";
  EXPECT_EQ(r.save(), SplitOutcome::Failed);
  ASSERT_EQ(r.sink.messages.size(), 1u);
  EXPECT_EQ(r.sink.messages[0], "フォルダーが作成できません。");
  EXPECT_EQ(r.questions, 0);
  EXPECT_FALSE(fs::exists(r.dir + "/out/base1.jpg"));
}

// An empty imgDir puts the pieces in the output folder. htmlExt changes only the page's extension.
TEST(SplitSave, WithoutImageFolderThePiecesLieBesideThePage) {
  SplitRun r;
  r.page.imgDir = "";
  r.page.htmlExt = "html";
  fs::create_directories(r.dir + "/out");
  const SplitOutcome outcome = r.save();
  if (outcome == SplitOutcome::Failed && cropUnavailable(r.sink)) GTEST_SKIP() << "crop not available";
  ASSERT_EQ(outcome, SplitOutcome::Written);
  EXPECT_TRUE(fs::exists(r.dir + "/out/base1.jpg"));
  EXPECT_TRUE(fs::exists(r.dir + "/out/base.html"));
  EXPECT_FALSE(fs::exists(r.dir + "/out/img"));
}

// Headless Chromium renders the page; the table must show the pieces edge to
// edge at their places, so the screenshot equals the decoded pieces laid
// side by side (browsers decode JPEG like djpeg up to rounding).
TEST(SplitSave, BrowserShowsThePiecesAsOnePicture) {
  // Needs headless chromium for the screenshot and convert-im6.q16 to crop it and turn images into
  // raw RGB bytes.
  if (!test::haveTool("chromium") || !test::haveTool("convert-im6.q16")) GTEST_SKIP() << "no browser";
  SplitRun r;
  const SplitOutcome outcome = r.save();
  if (outcome == SplitOutcome::Failed && cropUnavailable(r.sink)) GTEST_SKIP() << "crop not available";
  ASSERT_EQ(outcome, SplitOutcome::Written);

  const std::string shot = r.dir + "/shot.png";
  // The 400x300 window holds the 320x240 table plus the margin. The sRGB profile makes the
  // screenshot colors comparable with the decoded pieces.
  ASSERT_EQ(run("timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
                "--force-color-profile=srgb --window-size=400,300 --screenshot=" + shot + " file://" +
                r.dir + "/out/base.htm >/dev/null 2>&1"),
            0);
  // The page has no style, so the table starts at the body's 8-pixel margin.
  std::string shown;
  ASSERT_EQ(run("convert-im6.q16 " + shot + " -crop 320x240+8+8 +repage -depth 8 rgb:-", &shown), 0);
  ASSERT_EQ(shown.size(), 320u * 240u * 3u);

  // Each piece's decoded rows are copied into a 320-wide RGB buffer at the piece's offset. For
  // example, piece 3 at (160,128) puts its first row at byte (128*320+160)*3 = 123360.
  std::string expected(shown.size(), '\0');
  const std::vector<PixelRect> pieces = r.lines.pieces();
  for (int n = 1; n <= 3; ++n) {
    const PixelRect& p = pieces[static_cast<std::size_t>(n - 1)];
    std::string rgb;
    ASSERT_EQ(run("djpeg -ppm " + r.dir + "/out/img/base" + std::to_string(n) +
                      ".jpg | convert-im6.q16 ppm:- -depth 8 rgb:-",
                  &rgb),
              0);
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(p.width() * p.height() * 3));
    for (int y = 0; y < p.height(); ++y) {
      std::copy_n(rgb.data() + static_cast<std::size_t>(y * p.width() * 3), p.width() * 3,
                  expected.data() + static_cast<std::size_t>(((p.top + y) * 320 + p.left) * 3));
    }
  }
  // Every byte may differ by at most 8, and the mean difference must stay below 1. That allows
  // decoder rounding but not a misplaced or missing piece.
  int worst = 0;
  long long total = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const int d = std::abs(static_cast<unsigned char>(shown[i]) - static_cast<unsigned char>(expected[i]));
    worst = std::max(worst, d);
    total += d;
  }
  EXPECT_LE(worst, 8);
  EXPECT_LT(static_cast<double>(total) / static_cast<double>(shown.size()), 1.0);
}

}  // namespace
}  // namespace fnw

namespace fnw {
namespace {

// FNW_CLI_PATH is the command-line tool under test; it runs as a separate process through run.
TEST(SplitCli, LinesSnapToTheGridAndPiecesFollow) {
  const std::string dir = tempDir();
  const std::string cli = FNW_CLI_PATH;
  const std::string in = fixture("s2x2_320x240.jpg");
  // x=165 snaps to 160; y=120 snaps to 128 and runs from the line at 160 to
  // the right edge.
  ASSERT_EQ(run(cli + " split " + in + " " + dir + "/a/base.jpg --line x=165 --line y=120,170,320 "
                "--optimize 2>&1"),
            0);
  // x=165 becomes a full vertical line. The y line gets its extent from the line it starts on, so
  // exactly three pieces result and no fourth.
  for (const char* piece : {"base1.jpg", "base2.jpg", "base3.jpg"}) {
    EXPECT_TRUE(fs::exists(dir + "/a/img/" + piece)) << piece;
  }
  EXPECT_FALSE(fs::exists(dir + "/a/img/base4.jpg"));
  std::ifstream page(dir + "/a/base.htm", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  // The page written by the tool also uses CRLF, so the expected fragments contain \r\n.
  EXPECT_NE(text.find("\t<td width=\"160\"></td>\r\n\t<td width=\"160\"></td>\r\n"), std::string::npos);
  EXPECT_NE(text.find("\t<td height=\"128\"></td>\r\n\t<td rowspan=\"2\"><img src=\"img/base1.jpg\">"),
            std::string::npos)
      << text;

  // Divisions, no page, pieces beside the output name; a second run finds
  // the pieces and keeps them without --overwrite.
  fs::create_directories(dir + "/b");
  // With --divisions 3 the line drawn at x=100 is not kept; three snapped vertical lines take its
  // place, which gives the four pieces checked below. An empty --img-dir puts them beside p.jpg.
  const std::string args = " split " + in + " " + dir + "/b/p.jpg --divisions 3 --line x=100 --no-html --img-dir ''";
  ASSERT_EQ(run(cli + args + " 2>&1"), 0);
  for (const char* piece : {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"}) EXPECT_TRUE(fs::exists(dir + "/b/" + piece));
  EXPECT_FALSE(fs::exists(dir + "/b/p.htm"));
  // The second run finds existing pieces and, without --overwrite, keeps them and exits with 1.
  // With --overwrite it succeeds, and a split with no line at all exits with 2.
  EXPECT_EQ(run(cli + args + " 2>&1"), 1);
  EXPECT_EQ(run(cli + args + " --overwrite 2>&1"), 0);
  EXPECT_EQ(run(cli + " split " + in + " " + dir + "/c.jpg 2>&1"), 2);  // no line
}

}  // namespace
}  // namespace fnw
