// The batch choices: the Option bits, the choices the dialog opens with,
// output names and which files a run takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "batch/batch_choices.h"
#include "batch/batch_job.h"
#include "test_support.h"

namespace fnw::batch {
namespace {

namespace fs = std::filesystem;

// The default bits set only the three keep flags, and optionBits gives back exactly kDefault.
TEST(BatchOptions, DefaultKeepsEveryMarkerAndNothingElse) {
  BatchChoices c;
  applyOptionBits(option::kDefault, c);
  EXPECT_TRUE(c.keepExif && c.keepComment && c.keepOther);
  EXPECT_FALSE(c.invert || c.grey || c.tint || c.progressive || c.optimise || c.restart || c.date ||
               c.crop || c.cutOff || c.blockUnit || c.autoRotate || c.holeFilling);
  EXPECT_EQ(c.orientation, 0);
  EXPECT_EQ(optionBits(c), option::kDefault);
}

TEST(BatchOptions, EveryBitRoundTrips) {
  // Each of bits 0 to 18, set alone, must come back from optionBits as the same single bit.
  for (int bit = 0; bit < 19; ++bit) {
    const uint32_t bits = 1u << bit;
    BatchChoices c;
    applyOptionBits(bits, c);
    EXPECT_EQ(optionBits(c), bits) << "bit " << bit;
  }
  // The ratio sits above kRatioShift and the orientation in the low bits; each ratio from 0 to 7,
  // paired with orientation 5, must read back as both numbers.
  for (uint32_t ratio = 0; ratio < 8; ++ratio) {
    BatchChoices c;
    applyOptionBits(ratio << option::kRatioShift | 5, c);
    EXPECT_EQ(c.ratioIndex, static_cast<int>(ratio));
    EXPECT_EQ(c.orientation, 5);
  }
  BatchChoices c;
  // 0xA00000 sets bits 21 and 23, and ratioIndex must still stay 0.
  applyOptionBits(0xA00000, c);  // bit 23 set
  EXPECT_EQ(c.ratioIndex, 0);
}

// Grey wins over tint, crop wins over cutOff, and hole filling is dropped when the list file does
// not exist.
TEST(BatchOptions, OpeningResolvesConflictsAndMissingHoleList) {
  settings::Settings s;
  s.Batch.Option = static_cast<int>(option::kGrey | option::kTint | option::kCrop | option::kCutOff |
                                    option::kHoleFilling);
  s.HoleList = test::tempDir() + "/missing.aul";
  s.Batch.SrcDir = "/in";
  s.DirTree = "/tree";
  s.CropW = {800, 1, 2, 3, 4};
  BatchChoices c = choicesFromSettings(s);
  EXPECT_TRUE(c.grey);
  EXPECT_FALSE(c.tint);
  EXPECT_TRUE(c.crop);
  EXPECT_FALSE(c.cutOff);
  EXPECT_FALSE(c.holeFilling);  // no list file
  EXPECT_EQ(c.cropWidth, "800");
  EXPECT_EQ(c.inputFolder, "/in");

  // Creating the list file keeps hole filling on, and the thumbnail-list bit makes DirTree the
  // input folder instead of SrcDir.
  std::ofstream(s.HoleList) << "FNWY-ANA-100\n";
  s.Batch.Option |= static_cast<int>(option::kFromThumbnailList);
  c = choicesFromSettings(s);
  EXPECT_TRUE(c.holeFilling);
  EXPECT_EQ(c.holeListPath, s.HoleList);
  EXPECT_EQ(c.inputFolder, "/tree");
}

// Entered values move to the front and the rest keep their order in a list of five: CropY
// 0,32,64,96,128 with 16 entered loses 128.
TEST(BatchOptions, CropHistoryMovesEnteredValuesToTheFront) {
  settings::Settings s;  // CropX 0,32,64,96,128
  BatchChoices c;
  c.cropLeft = "64";    // already listed: moves up
  c.cropTop = "16";     // new: the fifth drops out
  c.cropWidth = "abc";  // not a number: 0
  pushCropHistory(c, s);
  EXPECT_EQ(s.CropX, (settings::ValueList{64, 0, 32, 96, 128}));
  EXPECT_EQ(s.CropY, (settings::ValueList{16, 0, 32, 64, 96}));
  EXPECT_EQ(s.CropW[0], 0);
}

TEST(BatchNames, SuffixGoesBeforeTheExtension) {
  struct Case {
    const char* name;
    const char* out;
  } cases[] = {
      {"IMG.JPG", "out/IMG_s.JPG"},
      {"a.b.jpeg", "out/a.b_s.jpeg"},
      {".jpg", "out/.jpg_s"},  // a leading dot is no extension
      {"noext", "out/noext_s"},
  };
  // The suffix goes before the last dot of the file name, never into the folder, and an empty
  // suffix leaves the name as it was.
  for (const Case& c : cases) EXPECT_EQ(outputPathFor("out", c.name, "_s"), c.out) << c.name;
  // A dot in the folder never receives the suffix.
  EXPECT_EQ(outputPathFor("/a.b/out", "noext", "_s"), "/a.b/out/noext_s");
  EXPECT_EQ(outputPathFor("out", "IMG.JPG", ""), "out/IMG.JPG");
}

TEST(BatchNames, EachExtensionPassTakesItsOwnFilesOnce) {
  const std::string dir = test::tempDir();
  // Passes run for jpg, then jpeg, then jpe, matching case-insensitively and sorting within each
  // pass; png, jfif and .bak files are left out.
  for (const char* n : {"z.JPE", "y.jpeg", "X.JPG", "w.jpg", "v.png", "u.jpg.bak", "t.JpEg", "s.jfif"}) {
    std::ofstream(dir + "/" + n) << "x";
  }
  // A folder whose name looks like an image is not listed.
  fs::create_directory(dir + "/dir.jpg");  // folders are not files
  const std::vector<std::string> want{"w.jpg", "X.JPG", "t.JpEg", "y.jpeg", "z.JPE"};
  EXPECT_EQ(listInputFiles(dir), want);
  EXPECT_TRUE(listInputFiles(dir + "/missing").empty());
}

}  // namespace
}  // namespace fnw::batch

namespace fnw::batch {
namespace {

// What the dialog stores when it closes after a run is what it opens with
// next time.
TEST(BatchOptions, StoredChoicesOpenAgainUnchanged) {
  // Choices that are not defaults are stored and loaded again; optionBits covers the flags, and
  // the other fields are compared one by one.
  BatchChoices c;
  c.orientation = 6;
  c.tint = true;
  c.tintCb = -20;
  c.tintCr = 35;
  c.optimise = c.restart = c.date = c.cutOff = c.blockUnit = c.autoRotate = true;
  c.keepComment = false;
  c.ratioIndex = 4;
  c.fixedSize = true;
  c.fixedWidth = 640;
  c.fixedHeight = 480;
  c.marginColour = 0x00FF00;
  c.inputFolder = "/photos/in";
  c.outputFolder = "/photos/out";
  c.suffix = "_b";
  settings::Settings s;
  storeChoices(c, s);
  const BatchChoices again = choicesFromSettings(s);
  EXPECT_EQ(optionBits(again), optionBits(c));
  EXPECT_EQ(again.tintCb, -20);
  EXPECT_EQ(again.tintCr, 35);
  EXPECT_EQ(again.inputFolder, c.inputFolder);
  EXPECT_EQ(again.outputFolder, c.outputFolder);
  EXPECT_EQ(again.suffix, "_b");
  EXPECT_TRUE(again.fixedSize);
  EXPECT_EQ(again.fixedWidth, 640);
  EXPECT_EQ(again.marginColour, 0x00FF00u);
}

}  // namespace
}  // namespace fnw::batch
