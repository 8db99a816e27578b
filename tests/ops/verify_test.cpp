// fennaway-cli verify and the check behind it: lossless copies made by us and
// by jpegtran pass, a re-encoded copy and a single changed coefficient or
// table value fail with the block named, and the blocks a paste, the date or
// filled holes rebuild are exactly the ones the check lets differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_run.h"
#include "codec/frame_writer.h"
#include "codec/open_picture.h"
#include "codec/save_driver.h"
#include "ops/document.h"
#include "ops/edit_recipe.h"
#include "ops/hole_list.h"
#include "ops/transform_dispatch.h"
#include "ops/verify.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::fixture;
using test::run;
using test::runCli;
using test::tempDir;

std::string q(const std::string& path) { return "'" + path + "'"; }

test::CliRun verify(const std::string& original, const std::string& edited,
                    const std::string& flags) {
  return runCli("verify " + q(original) + " " + q(edited) + " " + flags);
}

// Each recipe with the jpegtran command that makes the same coefficients.
// Partial MCUs at the moved edges are trimmed by both; crops start on the
// MCU grid of the 4:2:0 and 2:1 pictures (16 pixels) and of grey (8).
struct LosslessCase {
  const char* picture;
  const char* ours;
  const char* theirs;
};

const LosslessCase kLossless[] = {
    {"s2x2_127x93.jpg", "--rotate 90", "-rotate 90 -trim"},
    {"s2x2_127x93.jpg", "--rotate 180", "-rotate 180 -trim"},
    {"s2x2_127x93.jpg", "--rotate 270", "-rotate 270 -trim"},
    {"s2x2_127x93.jpg", "--mirror h", "-flip horizontal -trim"},
    {"s2x2_127x93.jpg", "--mirror v", "-flip vertical -trim"},
    {"s2x2_127x93.jpg", "--transpose", "-transpose"},
    {"s2x2_127x93.jpg", "--transverse", "-transverse -trim"},
    {"s2x2_127x93.jpg", "--crop 16,32,64,48", "-crop 64x48+16+32"},
    {"s2x2_127x93.jpg", "--grey", "-grayscale"},
    {"s2x1_127x93.jpg", "--rotate 90", "-rotate 90 -trim"},
    {"s2x1_127x93.jpg", "--transverse", "-transverse -trim"},
    {"grey_127x93.jpg", "--rotate 270", "-rotate 270 -trim"},
    {"grey_127x93.jpg", "--crop 8,8,40,24", "-crop 40x24+8+8"},
    {"s2x2_prog.jpg", "--rotate 90", "-rotate 90 -trim"},
};

TEST(VerifyCli, LosslessForOurEditAndForJpegtran) {
  const std::string dir = tempDir();
  for (const LosslessCase& c : kLossless) {
    SCOPED_TRACE(std::string(c.picture) + " " + c.ours);
    const std::string src = fixture(c.picture);
    // Our copy with save options that change every byte but no coefficient.
    ASSERT_EQ(runCli("edit " + q(src) + " " + q(dir + "/ours.jpg") + " " + c.ours +
                     " --progressive --restart --keep '' --overwrite")
                  .status,
              0);
    ASSERT_EQ(run("jpegtran " + std::string(c.theirs) + " -outfile " + q(dir + "/theirs.jpg") +
                  " " + q(src)),
              0);
    for (const char* edited : {"/ours.jpg", "/theirs.jpg"}) {
      const test::CliRun r = verify(src, dir + edited, c.ours);
      EXPECT_EQ(r.status, 0) << edited << ": " << r.out << r.err;
      EXPECT_EQ(r.out, "lossless\n") << edited;
    }
  }
}

TEST(VerifyCli, ColourAndCropRecipesOfOurOwnEdits) {
  const std::string dir = tempDir();
  const std::string src = fixture("s2x2_127x93.jpg");
  for (const char* flags :
       {"--invert --rotate 90", "--tint 20,-30 --mirror v", "--brightness 7 --crop 10,20,60,40",
        "--cutoff 4:3 --block-unit", "--crop 16,16,64,48 --fixed 100x70 --margin 102030"}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(runCli("edit " + q(src) + " " + q(dir + "/o.jpg") + " --overwrite " + flags).status, 0);
    EXPECT_EQ(verify(src, dir + "/o.jpg", flags).out, "lossless\n");
  }
}

TEST(VerifyCli, WrongRecipeOrReencodedCopyFails) {
  const std::string dir = tempDir();
  // Whole MCUs: every turn keeps the whole picture.
  const std::string src = fixture("s2x2_320x240.jpg");
  ASSERT_EQ(run("jpegtran -rotate 90 -trim -outfile " + q(dir + "/r.jpg") + " " + q(src)), 0);
  // A turn the other way has the same size but other blocks.
  test::CliRun r = verify(src, dir + "/r.jpg", "--rotate 270");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("component 0: "), std::string::npos) << r.out;
  // No turn at all: the sizes differ and the check says so.
  r = verify(src, dir + "/r.jpg", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("size differs: expected 320x240, file has 240x320"), std::string::npos)
      << r.out;
  // Grey against a colour file: the component count.
  r = verify(src, src, "--grey");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("component count differs"), std::string::npos) << r.out;
  // Decoded and encoded again: lossy, whatever the quality.
  ASSERT_EQ(run("djpeg " + q(src) + " | cjpeg -quality 95 -sample 2x2 > " + q(dir + "/l.jpg")), 0);
  r = verify(src, dir + "/l.jpg", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("blocks differ"), std::string::npos) << r.out;
}

// A copy written by our own pass with one change made to the destination.
// Function pointers carry no state, so the change is fixed here.
constexpr int kRow = 3, kCol = 5;

bool flipOneCoefficient(EncodeJob& job, TransformSource& source, TransformRequest& request,
                        MessageSink& sink, int& code) {
  if (!applyTransform(job, source, request, sink, code)) return false;
  source.planes[0].block(kRow, kCol)[9] ^= 1;
  return true;
}

bool changeOneTableValue(EncodeJob& job, TransformSource& source, TransformRequest& request,
                         MessageSink& sink, int& code) {
  if (!applyTransform(job, source, request, sink, code)) return false;
  job.quant.values[static_cast<std::size_t>(job.components[1].quantTable)][20] += 1;
  return true;
}

void writeChangedCopy(const std::string& src, const std::string& out,
                      decltype(TransformHooks::applyTransform) change) {
  SilentSink sink;
  OpenImage image;
  ASSERT_TRUE(readJpegFile(src, image.jpegBuffer, sink));
  SaveRequest r;
  r.image = &image;
  r.op = EditOp::CropWrite;
  r.path = out;
  r.factsFromStream = true;
  r.byRows = false;
  r.optimise = true;
  const TransformHooks hooks{&prepareDestination, &adjustDestination, change};
  ASSERT_TRUE(runPass(r, hooks, sink));
}

TEST(VerifyCli, OneChangedCoefficientOrTableValueIsNamed) {
  const std::string dir = tempDir();
  const std::string src = fixture("s2x2_127x93.jpg");
  writeChangedCopy(src, dir + "/coef.jpg", &flipOneCoefficient);
  test::CliRun r = verify(src, dir + "/coef.jpg", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "component 0: 1 blocks differ (row,column): (3,5)\n1 blocks differ\n");

  writeChangedCopy(src, dir + "/table.jpg", &changeOneTableValue);
  r = verify(src, dir + "/table.jpg", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("component 1: quantisation table differs"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("component 0: quantisation"), std::string::npos) << r.out;
}

TEST(VerifyCli, UsageErrors) {
  const std::string src = fixture("s2x2_127x93.jpg");
  for (const std::string& args :
       {std::string(""), q(src), q(src) + " " + q(src) + " --rotate 45",
        q(src) + " " + q(src) + " --bogus", q(src) + " " + q(src) + " " + q(src)}) {
    SCOPED_TRACE(args);
    const test::CliRun r = runCli("verify " + args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: fennaway-cli verify"), std::string::npos);
  }
}

// ---- The rebuilt blocks ----

std::vector<std::vector<BlockPosition>> positions(const RebuiltBlocks& rebuilt) {
  std::vector<std::vector<BlockPosition>> out;
  for (const RebuiltBlocks::Plane& p : rebuilt.planes) {
    out.emplace_back();
    for (int r = 0; r < p.high; ++r)
      for (int c = 0; c < p.wide; ++c)
        if (p.marks[static_cast<std::size_t>(r) * p.wide + c]) out.back().push_back({r, c});
  }
  return out;
}

// The step alone on the picture: the blocks its pass reports rebuilding.
// Every one lies inside the picture here, so none is padding the check skips.
std::vector<std::vector<BlockPosition>> reportedByTheStep(const std::string& src,
                                                          const EditStep& step) {
  SilentSink sink;
  Document doc;
  doc.displayDecode = false;
  EXPECT_TRUE(openDocument(doc, src, sink));
  RebuiltBlocks rebuilt;
  doc.rebuilt = &rebuilt;
  EXPECT_TRUE(runEditStep(doc, step, SaveOptions{}, sink));
  return positions(rebuilt);
}

EditStep pasteStep() {
  EditStep s;
  s.kind = EditStep::Kind::Paste;
  PixelImage red;
  red.allocate(21, 13);
  for (int y = 0; y < red.height; ++y)
    for (int x = 0; x < red.width; ++x) {
      uint8_t* p = red.row(y) + 3 * x;
      p[0] = 0, p[1] = 0, p[2] = 255;
    }
  s.images.push_back(std::move(red));
  s.rectangles.push_back({30, 21, 51, 34});
  return s;
}

EditStep dateStep() {
  EditStep s;
  s.kind = EditStep::Kind::Date;
  return s;
}

EditStep holesStep() {
  EditStep s;
  s.kind = EditStep::Kind::Holes;
  s.holesFromTable = true;
  s.holes = {HoleEntry{40, 30, 5, 0, {}}, HoleEntry{90, 70, 3, 0, {}}};
  return s;
}

TEST(VerifyRebuilt, ExactlyTheBlocksTheStepReportsMayDiffer) {
  struct Case {
    const char* name;
    EditStep step;
  } cases[] = {{"paste", pasteStep()}, {"date", dateStep()}, {"holes", holesStep()}};
  const std::string src = fixture("exif_o6_date.jpg");
  const std::string dir = tempDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reported = reportedByTheStep(src, c.step);
    std::size_t count = 0;
    for (const auto& plane : reported) count += plane.size();
    ASSERT_GT(count, 0u);

    // The edited file is the step's own result, written by a save pass.
    SilentSink sink;
    Document edited;
    edited.displayDecode = false;
    ASSERT_TRUE(openDocument(edited, src, sink));
    ASSERT_TRUE(runEditStep(edited, c.step, SaveOptions{}, sink));
    ASSERT_TRUE(saveDocument(edited, dir + "/e.jpg", SaveOptions{}, sink));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readJpegFile(dir + "/e.jpg", bytes, sink));

    Document original;
    original.displayDecode = false;
    ASSERT_TRUE(openDocument(original, src, sink));
    EditRecipe recipe;
    recipe.steps.push_back(c.step);
    const VerifyReport report = verifyEdit(original, bytes, recipe, sink);
    EXPECT_TRUE(report.passed()) << reportSummary(report);
    EXPECT_FALSE(report.lossless());
    ASSERT_EQ(report.components.size(), reported.size());
    for (std::size_t i = 0; i < reported.size(); ++i) {
      EXPECT_EQ(report.components[i].rebuilt, reported[i]) << "component " << i;
    }

    // A recipe without the step does not let them differ.
    ASSERT_TRUE(openDocument(original, src, sink));
    EXPECT_FALSE(verifyEdit(original, bytes, EditRecipe{}, sink).passed());
  }
}

TEST(VerifyRebuilt, PastedBlocksFollowALaterCrop) {
  const std::string dir = tempDir();
  const std::string src = fixture("s2x2_127x93.jpg");
  const std::string bmp = dir + "/p.bmp";
  ASSERT_EQ(run("convert-im6.q16 -size 20x12 xc:red BMP3:" + q(bmp)), 0);
  const std::string flags = "--holes /nonexistent.aul --rotate 90 --paste " + q(bmp) +
                            "@30,21 --crop 16,16,60,60";
  ASSERT_EQ(runCli("edit " + q(src) + " " + q(dir + "/e.jpg") + " " + flags).status, 0);
  const test::CliRun r = verify(src, dir + "/e.jpg", flags);
  EXPECT_EQ(r.status, 0) << r.out;
  // Pixels 30..49 x 21..32 are luma blocks 3..6 x 2..4 before the crop, which
  // moves them one MCU (two blocks) up and left.
  EXPECT_NE(r.out.find("component 0: 12 blocks re-encoded by the edits, allowed to differ: (0,1) "
                       "(0,2) (0,3) (0,4) (1,1) (1,2) (1,3) (1,4) (2,1) (2,2) (2,3) (2,4)"),
            std::string::npos)
      << r.out;
  // Without the paste in the recipe the same blocks are faults.
  const test::CliRun bare = verify(src, dir + "/e.jpg", "--rotate 90 --crop 16,16,60,60");
  EXPECT_EQ(bare.status, 1);
  EXPECT_NE(bare.out.find("component 0: 12 blocks differ"), std::string::npos) << bare.out;
}

}  // namespace
}  // namespace fnw
