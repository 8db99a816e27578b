/*
 * Tests the model behind a JPEG save dialog. From a Settings and an open image it derives the
 * starting checkbox values and which boxes are enabled; CopyBack then writes the choices into the
 * settings, and passOptions packs them for the writer. The metadataPresence cases show which kept
 * APP segments count as Exif, which count as other data, and which count as neither. The
 * filterImgDir cases show how a typed folder name is cut down, and where the caret ends up. Each
 * model is built from the settings, the image pointer, the current extension, an edit mode and a
 * split-line count, in that order.
 */
#include "shell/core/save_options_model.h"

#include <gtest/gtest.h>

#include <string>

namespace fnw::shell {
namespace {

// The length field counts the payload plus the two bytes of the length itself, so app(0, "JFIF")
// gets length 6.
AppSegment app(uint8_t n, std::string payload) {
  AppSegment s;
  s.n = n;
  s.payload.assign(payload.begin(), payload.end());
  s.length = static_cast<uint16_t>(s.payload.size() + 2);
  return s;
}

// Ten bytes with embedded zeros; the explicit length is needed because a plain literal would stop
// at the first zero and leave only "Exif", which the cases count as other data rather than Exif.
const std::string kExif("Exif\0\0MM\0*", 10);
const std::string kXmp = "http://ns.adobe.com/xap/1.0/";

// A file with a comment, an Exif block and an APP2 colour profile.
OpenImage fullFile() {
  OpenImage image;
  // One segment of each kind, so the comment, Exif and other boxes all have something to keep.
  image.kept.apps = {app(0, "JFIF"), app(1, kExif), app(2, "ICC_PROFILE")};
  image.kept.hasComment = true;
  return image;
}

// Each row gives kept segments, a comment flag and the expected flags; an empty want means all
// three are false.
TEST(SaveOptionsMetadata, BoxesOfferWhatTheWriterCanKeepOrDrop) {
  struct Case {
    const char* what;
    std::vector<AppSegment> apps;
    bool comment;
    MetadataPresence want;
  } cases[] = {
      {"nothing", {}, false, {false, false, false}},
      {"comment only", {}, true, {true, false, false}},
      {"JFIF and Adobe are never offered", {app(0, "JFIF"), app(14, "Adobe")}, false, {}},
      {"Exif", {app(1, kExif)}, false, {false, true, false}},
      {"XMP in APP1 is other data", {app(1, kXmp)}, false, {false, false, true}},
      {"a short \"Exif\" without its zeros", {app(1, "Exif")}, false, {false, false, true}},
      {"APP2", {app(2, "ICC_PROFILE")}, false, {false, false, true}},
      {"Exif and XMP", {app(1, kExif), app(1, kXmp)}, false, {false, true, true}},
  };
  for (const Case& c : cases) {
    KeptMarkerList kept;
    kept.apps = c.apps;
    kept.hasComment = c.comment;
    const MetadataPresence got = metadataPresence(kept);
    EXPECT_EQ(got.comment, c.want.comment) << c.what;
    EXPECT_EQ(got.exif, c.want.exif) << c.what;
    EXPECT_EQ(got.other, c.want.other) << c.what;
  }
}

TEST(SaveOptions, FilterIndexByExtension) {
  struct Case {
    const char* ext;
    int index;
  } cases[] = {{"jpg", 1}, {"JPG", 1}, {"jpeg", 2}, {"JpEg", 2}, {"jpe", 3},
               {"JPE", 3}, {"png", 1}, {"", 1},     {"jp", 1}};
  // Matching ignores case; anything that is not one of the three JPEG extensions, including an
  // empty string or the prefix "jp", falls back to index 1.
  for (const Case& c : cases) EXPECT_EQ(SaveOptionsModel::filterIndexFor(c.ext), c.index) << c.ext;
}

TEST(SaveOptions, WithoutRememberedOptionsTheFileDecides) {
  settings::Settings s;  // SaveOption clear
  s.Progress = 0;
  s.JpegExt = "jpe";
  OpenImage image = fullFile();
  // The expectations show the three fields feed progressive, optimise and restart, in that order.
  image.saveDefaults = {true, false, true};  // a progressive file with restarts
  // With SaveOption clear, the filter index follows the passed extension "JPEG" (index 2), not the
  // remembered JpegExt "jpe".
  const SaveOptionsModel m(s, {&image, "JPEG", EditMode::None, 0});
  EXPECT_TRUE(m.values.progressive);  // "プログレッシブ" starts checked
  EXPECT_FALSE(m.values.optimise);
  EXPECT_TRUE(m.values.restart);
  EXPECT_EQ(m.initialExtension(), "JPEG");
  EXPECT_EQ(m.filterIndex(), 2);
  EXPECT_FALSE(m.values.saveOption);
  // Every box with something to keep starts checked.
  EXPECT_TRUE(m.values.keepComment);
  EXPECT_TRUE(m.values.keepExif);
  EXPECT_TRUE(m.values.keepOther);
}

TEST(SaveOptions, RememberedOptionsComeFromTheSettings) {
  settings::Settings s;
  s.SaveOption = 1;
  s.Progress = 0;
  s.Optimize = 1;
  s.LineRST = 0;
  s.JpegExt = "jpe";
  s.Comment = 1;
  s.Exif = 0;
  s.EtcMark = 1;
  OpenImage image = fullFile();
  image.saveDefaults = {true, false, true};
  // With SaveOption set, the stored values win over saveDefaults: Progress 0 beats the file's
  // progressive flag, and the index 3 follows the remembered "jpe", not the "jpg" passed in.
  const SaveOptionsModel m(s, {&image, "jpg", EditMode::None, 0});
  EXPECT_FALSE(m.values.progressive);
  EXPECT_TRUE(m.values.optimise);
  EXPECT_FALSE(m.values.restart);
  EXPECT_EQ(m.filterIndex(), 3);
  EXPECT_TRUE(m.values.saveOption);
  EXPECT_TRUE(m.values.keepComment);
  // Exif 0 unchecks the box even though the file carries Exif data.
  EXPECT_FALSE(m.values.keepExif);
  EXPECT_TRUE(m.values.keepOther);
}

TEST(SaveOptions, BoxesWithoutDataAreDisabledAndUnchecked) {
  settings::Settings s;
  s.SaveOption = 1;
  s.Comment = s.Exif = s.EtcMark = 1;
  OpenImage image;
  image.kept.apps = {app(0, "JFIF")};
  // Only a JFIF segment and no comment: none of the boxes has data, so the stored 1s cannot check
  // them.
  const SaveOptionsModel m(s, {&image, "jpg", EditMode::None, 0});
  EXPECT_FALSE(m.commentEnabled());
  EXPECT_FALSE(m.exifEnabled());
  EXPECT_FALSE(m.otherEnabled());
  EXPECT_FALSE(m.values.keepComment);
  EXPECT_FALSE(m.values.keepExif);
  EXPECT_FALSE(m.values.keepOther);
}

TEST(SaveOptions, SplitModeRules) {
  settings::Settings s;
  s.FixSize = 1;
  s.Html = 0;
  s.ImgDir = "pieces";
  OpenImage image = fullFile();
  struct Case {
    EditMode mode;
    int lines;
    bool split, prompt;
  } cases[] = {
      {EditMode::None, 0, false, true},
      {EditMode::Crop, 0, false, true},
      {EditMode::Split, 0, true, true},   // no lines: one plain file, asked as usual
      {EditMode::Split, 3, true, false},  // the pieces are asked one by one
  };
  // FixSize is 1 in the settings, yet split output forces fixSize off and disables its fields; the
  // HTML box is enabled only for split. html stays false from Html 0, and ImgDir is copied
  // unchanged.
  for (const Case& c : cases) {
    const SaveOptionsModel m(s, {&image, "jpg", c.mode, c.lines});
    EXPECT_EQ(m.htmlEnabled(), c.split);
    EXPECT_EQ(m.fixSizeEnabled(), !c.split);
    EXPECT_EQ(m.values.fixSize, !c.split);  // forced off for split output
    EXPECT_EQ(m.fixedFieldsEnabled(), !c.split);
    EXPECT_EQ(m.overwritePrompt(), c.prompt);
    EXPECT_FALSE(m.values.html);
    EXPECT_EQ(m.values.imgDir, "pieces");
  }
}

TEST(SaveOptions, FixedFieldsFollowTheBox) {
  settings::Settings s;
  OpenImage image;
  // fixedFieldsEnabled reads the live values.fixSize, so changing the box after construction takes
  // effect at once.
  SaveOptionsModel m(s, {&image, "jpg", EditMode::None, 0});
  EXPECT_FALSE(m.fixedFieldsEnabled());
  m.values.fixSize = true;
  EXPECT_TRUE(m.fixedFieldsEnabled());
}

class SaveOptionsCopyBack : public ::testing::Test {
 protected:
  SaveOptionsModel model(EditMode mode = EditMode::None) {
    // One split line, so Split mode in this fixture actually produces pieces.
    return SaveOptionsModel(s, {&image, "jpg", mode, 1});
  }
  settings::Settings s;
  OpenImage image = fullFile();
};

TEST_F(SaveOptionsCopyBack, ValuesGoBackIntoTheSettings) {
  SaveOptionsModel m = model();
  m.values.progressive = true;
  m.values.optimise = true;
  m.values.restart = true;
  m.values.keepExif = false;
  m.values.saveOption = true;
  m.values.fixSize = true;
  m.values.fixedWidth = 800;
  m.values.fixedHeight = 600;
  m.values.marginColour = 0x123456;
  // DstDir and JpegExt are split off the saved path, and the extension keeps its case, so "JPE" is
  // stored as typed.
  m.CopyBack(s, "/home/u/out/photo.JPE");
  EXPECT_EQ(s.Progress, 1);
  EXPECT_EQ(s.Optimize, 1);
  EXPECT_EQ(s.LineRST, 1);
  EXPECT_EQ(s.Exif, 0);
  // Comment and EtcMark come back as 1 because their boxes started checked from the file's data
  // and were not touched.
  EXPECT_EQ(s.Comment, 1);
  EXPECT_EQ(s.EtcMark, 1);
  EXPECT_EQ(s.SaveOption, 1);
  EXPECT_EQ(s.FixSize, 1);
  EXPECT_EQ(s.FixedWidth, 800);
  EXPECT_EQ(s.FixedHeight, 600);
  EXPECT_EQ(s.MgnColor, 0x123456u);
  EXPECT_EQ(s.DstDir, "/home/u/out");
  EXPECT_EQ(s.JpegExt, "JPE");
}

TEST_F(SaveOptionsCopyBack, DisabledMetadataBoxesLeaveTheirSettingsAlone) {
  // With nothing kept, all three boxes are disabled, so CopyBack leaves the stored 1s in place
  // instead of writing unchecked.
  image.kept = {};
  s.Comment = s.Exif = s.EtcMark = 1;
  model().CopyBack(s, "/out/a.jpg");
  EXPECT_EQ(s.Comment, 1);
  EXPECT_EQ(s.Exif, 1);
  EXPECT_EQ(s.EtcMark, 1);
}

TEST_F(SaveOptionsCopyBack, FixSizeOnlyWithBothSidesAndNotForSplitOutput) {
  struct Case {
    EditMode mode;
    int width, height;
    bool fixSize;
  } cases[] = {
      {EditMode::None, 800, 600, true},  {EditMode::None, 0, 600, false},
      {EditMode::None, 800, 0, false},   {EditMode::None, -5, 600, false},
      {EditMode::None, 30001, 600, false}, {EditMode::Split, 800, 600, false},
  };
  // effectiveFixSize needs the box on, both sides above zero and within a limit that 30001
  // exceeds, and a mode other than Split; CopyBack and passOptions both follow it.
  for (const Case& c : cases) {
    SaveOptionsModel m = model(c.mode);
    m.values.fixSize = true;
    m.values.fixedWidth = c.width;
    m.values.fixedHeight = c.height;
    EXPECT_EQ(m.effectiveFixSize(), c.fixSize) << c.width << "x" << c.height;
    m.CopyBack(s, "/out/a.jpg");
    EXPECT_EQ(s.FixSize, c.fixSize ? 1 : 0) << c.width << "x" << c.height;
    EXPECT_EQ(m.passOptions(s, std::nullopt).fixedSize, c.fixSize);
  }
}

TEST_F(SaveOptionsCopyBack, HtmlAndImgDirOnlyInSplitMode) {
  s.Html = 1;
  s.ImgDir = "img";
  SaveOptionsModel plain = model();
  plain.values.html = false;
  plain.values.imgDir = "other";
  // Outside Split mode, html and imgDir are not written back, so the stored 1 and "img" survive.
  plain.CopyBack(s, "/out/a.jpg");
  EXPECT_EQ(s.Html, 1);
  EXPECT_EQ(s.ImgDir, "img");

  SaveOptionsModel split = model(EditMode::Split);
  split.values.html = false;
  split.values.imgDir = "other";
  split.CopyBack(s, "/out/a.jpg");
  EXPECT_EQ(s.Html, 0);
  EXPECT_EQ(s.ImgDir, "other");
}

TEST_F(SaveOptionsCopyBack, OnlyAJpegExtensionIsRemembered) {
  struct Case {
    const char* path;
    const char* ext;
  } cases[] = {{"/o/a.jpeg", "jpeg"}, {"/o/a.JPG", "JPG"}, {"/o/a.png", "jpg"}, {"/o/a", "jpg"}};
  // s is shared across rows, so the png and no-extension rows show "jpg" being written, not the
  // earlier "JPG" being kept.
  for (const Case& c : cases) {
    model().CopyBack(s, c.path);
    EXPECT_EQ(s.JpegExt, c.ext) << c.path;
  }
}

TEST_F(SaveOptionsCopyBack, PassOptionsCarryTheChoices) {
  s.Successive = 0;
  s.ResetExifOrient = 1;
  SaveOptionsModel m = model();
  m.values.progressive = true;
  m.values.keepComment = false;
  m.values.fixSize = true;
  m.values.fixedWidth = 1024;
  m.values.fixedHeight = 768;
  m.values.marginColour = 0x01ABCDEF;  // only 24 bits are a colour
  // The crop rectangle is passed through as given and nullopt clears hasCrop; successive and
  // resetOrientationSetting come from the settings, not from the dialog values.
  const SaveOptions o = m.passOptions(s, PixelRect{16, 32, 656, 512});
  EXPECT_TRUE(o.progressive);
  EXPECT_FALSE(o.optimise);
  EXPECT_FALSE(o.successive);
  EXPECT_TRUE(o.resetOrientationSetting);
  EXPECT_FALSE(o.keepComment);
  EXPECT_TRUE(o.keepExif);
  EXPECT_TRUE(o.keepOther);
  EXPECT_TRUE(o.hasCrop);
  EXPECT_EQ(o.crop.left, 16);
  EXPECT_EQ(o.crop.bottom, 512);
  EXPECT_TRUE(o.fixedSize);
  EXPECT_EQ(o.fixedWidth, 1024);
  // Only the low 24 bits are carried: 0x01ABCDEF becomes 0xABCDEF.
  EXPECT_EQ(o.marginColour, 0xABCDEFu);
  EXPECT_FALSE(m.passOptions(s, std::nullopt).hasCrop);
}

// Letters, digits and underscore are kept, while hyphens, spaces and non-ASCII text are dropped.
// The caret moves left by the number of UTF-16 units removed before it, so the two-unit emoji
// moves caret 3 to 1.
TEST(SaveOptionsImgDir, OnlyPlainNameCharactersAreKept) {
  struct Case {
    std::u16string text;
    int caret;
    std::string want;
    int wantCaret;
    bool changed;
  } cases[] = {
      {u"img_01", 6, "img_01", 6, false},
      {u"img-", 4, "img", 3, true},         // a hyphen typed at the end
      {u"im g", 3, "img", 2, true},         // a space typed in the middle
      {u"-img", 1, "img", 0, true},         // at the start
      {u"x画", 2, "x", 1, true},            // outside ASCII
      {u"a\U0001F600b", 3, "ab", 1, true},  // a character of two UTF-16 units
      {u"ab c", 1, "abc", 1, true},         // a bad character after the caret leaves it
  };
  for (const Case& c : cases) {
    const FilteredText f = filterImgDir(c.text, c.caret);
    EXPECT_EQ(f.text, c.want);
    EXPECT_EQ(f.caret, c.wantCaret) << c.want;
    EXPECT_EQ(f.changed, c.changed) << c.want;
  }
}

// 300 units are cut to 255, and the caret, which sat at the end, is pulled back with them.
TEST(SaveOptionsImgDir, AtMost255Characters) {
  const std::u16string longName(300, u'a');
  const FilteredText f = filterImgDir(longName, 300);
  EXPECT_EQ(f.text.size(), 255u);
  EXPECT_EQ(f.caret, 255);
  EXPECT_TRUE(f.changed);
}

}  // namespace
}  // namespace fnw::shell
