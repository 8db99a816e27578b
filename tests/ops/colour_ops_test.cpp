// Colour edits on the coefficients: invert, grey, tint, the brightness
// protocol, the colour spaces that refuse them; and the document's rotated
// flag, reset and save rules around those passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/coefficient_reader.h"
#include "codec/jpeg_segments.h"
#include "ops/colour_ops.h"
#include "ops/document.h"
#include "res/string_table.h"
#include "ops/stream_parts.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::djpegPixels;
using test::fixture;
using test::readFile;
using test::run;
using test::coefficientsOf;
using test::tempDir;

Document open(const std::string& path, bool display = false) {
  CollectingSink sink;
  Document doc;
  doc.displayDecode = display;
  EXPECT_TRUE(openDocument(doc, path, sink)) << path;
  return doc;
}

std::string exifTagOf(const std::string& file) {
  std::string out;
  run("exiftool -s3 -n -Orientation -ImageWidth -ExifImageWidth '" + file + "'", &out);
  return out;
}

// Pixels of a binary PPM as (r, g, b) triples after the header.
std::vector<uint8_t> ppmBody(const std::string& ppm, int width, int height) {
  const std::size_t n = static_cast<std::size_t>(width) * height * 3;
  if (ppm.size() < n) return {};
  return std::vector<uint8_t>(ppm.end() - static_cast<long>(n), ppm.end());
}

TEST(ColourOps, InvertTwiceGivesBackTheCoefficients) {
  for (const char* name : {"s2x2_127x93.jpg", "grey_17x9.jpg", "cmyk.jpg", "rgb_127x93.jpg"}) {
    SCOPED_TRACE(name);
    Document doc = open(fixture(name));
    const std::vector<uint8_t> first = [&] {
      CollectingSink sink;
      // One plain pass first, so that both streams are written alike.
      EXPECT_TRUE(runInMemoryPass(doc, SaveRequest{}, false, sink));
      return doc.image.jpegBuffer;
    }();
    CollectingSink sink;
    ASSERT_TRUE(rotateColour(doc, 0, ColourFlags::Invert, 0, 0, false, sink));
    EXPECT_NE(doc.image.jpegBuffer, first);
    ASSERT_TRUE(rotateColour(doc, 0, ColourFlags::Invert, 0, 0, false, sink));
    EXPECT_EQ(doc.image.jpegBuffer, first);
  }
}

// djpeg's pixels of a 127x93 fixture after one colour pass.
std::vector<uint8_t> pixelsAfter(const char* name, ColourFlags colour) {
  const std::string dir = tempDir();
  Document doc = open(fixture(name));
  CollectingSink sink;
  EXPECT_TRUE(rotateColour(doc, 0, colour, 0, 0, false, sink));
  test::writeFile(dir + "/edited.jpg", doc.image.jpegBuffer);
  return ppmBody(djpegPixels(dir + "/edited.jpg"), 127, 93);
}

TEST(ColourOps, InvertComplementsTheSamples) {
  const std::vector<uint8_t> a = ppmBody(djpegPixels(fixture("s1x1_127x93.jpg")), 127, 93);
  const std::vector<uint8_t> b = pixelsAfter("s1x1_127x93.jpg", ColourFlags::Invert);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // 256 - x, give or take the rounding of the colour conversion.
    ASSERT_NEAR(a[i] + b[i], 255, 3) << i;
  }
}

TEST(ColourOps, GreyKeepsTheLumaBlocksUnchanged) {
  Document doc = open(fixture("s2x2_127x93.jpg"));
  const CoefficientImage before = coefficientsOf(doc.image.jpegBuffer);
  CollectingSink sink;
  ASSERT_TRUE(rotateColour(doc, 0, ColourFlags::Grey, 0, 0, false, sink));
  const CoefficientImage after = coefficientsOf(doc.image.jpegBuffer);
  ASSERT_EQ(after.frame.componentCount(), 1);
  EXPECT_EQ(after.colourType, ColourType::Grey);
  EXPECT_EQ(after.frame.width, 127);
  EXPECT_EQ(after.frame.height, 93);
  const FrameComponent& y = after.frame.components[0];
  for (int r = 0; r < y.heightInBlocks; ++r) {
    for (int c = 0; c < y.widthInBlocks; ++c) {
      const int16_t* a = before.planes[0].block(r, c);
      ASSERT_TRUE(std::equal(a, a + 64, after.planes[0].block(r, c)));
    }
  }
}

TEST(ColourOps, NeutralTintLeavesOnlyTheLuma) {
  const std::vector<uint8_t> px = pixelsAfter("s2x1_127x93.jpg", ColourFlags::Tint);
  ASSERT_FALSE(px.empty());
  for (std::size_t i = 0; i < px.size(); i += 3) {
    ASSERT_TRUE(px[i] == px[i + 1] && px[i + 1] == px[i + 2]) << "pixel " << i / 3;
  }
  // And the grey is the source's luma, as djpeg renders it alone.
  std::string grey;
  ASSERT_EQ(run("djpeg -grayscale -pnm '" + fixture("s2x1_127x93.jpg") + "'", &grey), 0);
  ASSERT_GE(grey.size(), px.size() / 3);
  const std::size_t body = grey.size() - px.size() / 3;
  for (std::size_t k = 0; k < px.size() / 3; ++k) {
    ASSERT_EQ(px[3 * k], static_cast<uint8_t>(grey[body + k])) << "pixel " << k;
  }
}

// A greyscale picture gains two chroma planes; the table they use, which the
// source never had, is all ones (entry 0 too: the flat DC is unquantised).
TEST(ColourOps, TintOfAGreyPictureWritesThreeComponentsWithAOnesTable) {
  Document doc = open(fixture("grey_127x93.jpg"));
  CollectingSink sink;
  ASSERT_TRUE(rotateColour(doc, 0, ColourFlags::Tint, 20, -30, false, sink));
  const CoefficientImage after = coefficientsOf(doc.image.jpegBuffer);
  ASSERT_EQ(after.frame.componentCount(), 3);
  EXPECT_EQ(after.colourType, ColourType::YCbCr);
  const int t = after.frame.components[1].quantTable;
  EXPECT_EQ(t, after.frame.components[2].quantTable);
  for (uint16_t q : after.quant.values[t]) ASSERT_EQ(q, 1);
  const int dc[2] = {160, -240};
  for (int c = 1; c <= 2; ++c) {
    const auto& coef = after.planes[c].coef;
    for (std::size_t k = 0; k < coef.size(); ++k) {
      const int expected = (k % 64 == 0) ? dc[c - 1] : 0;
      ASSERT_EQ(coef[k], expected) << "component " << c << " at " << k;
    }
  }
}

TEST(ColourOps, ColourSpacesThatRefuseFailWithCode15) {
  struct Case {
    const char* name;
    ColourFlags flags;
  } cases[] = {{"rgb_127x93.jpg", ColourFlags::Grey},
               {"rgb_127x93.jpg", ColourFlags::Tint},
               {"rgb_prog.jpg", ColourFlags::Grey | ColourFlags::Invert}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = open(fixture(c.name));
    const std::vector<uint8_t> before = doc.image.jpegBuffer;
    CollectingSink sink;
    int code = 0;
    EXPECT_FALSE(rotateColour(doc, 1, c.flags, 0, 0, false, sink, &code));
    EXPECT_EQ(code, 15);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0], "変換エラー：15");
    EXPECT_EQ(doc.image.jpegBuffer, before);
    EXPECT_FALSE(doc.rotated);
  }
}

// A YCCK picture stores its luma inverted: grey and tint drop K and invert
// once more, so the written luma is the negated source luma.
TEST(ColourOps, GreyAndTintOfYcckInvertTheLuma) {
  for (ColourFlags flags : {ColourFlags::Grey, ColourFlags::Tint}) {
    Document doc = open(fixture("cmyk.jpg"));
    ASSERT_EQ(doc.image.colourType, ColourType::YCCK);
    const CoefficientImage before = coefficientsOf(doc.image.jpegBuffer);
    CollectingSink sink;
    ASSERT_TRUE(rotateColour(doc, 0, flags, 0, 0, false, sink));
    const CoefficientImage after = coefficientsOf(doc.image.jpegBuffer);
    EXPECT_EQ(after.frame.componentCount(), flags == ColourFlags::Grey ? 1 : 3);
    const FrameComponent& y = after.frame.components[0];
    for (int r = 0; r < y.heightInBlocks; ++r) {
      for (int c = 0; c < y.widthInBlocks; ++c) {
        for (int k = 0; k < 64; ++k) {
          ASSERT_EQ(after.planes[0].block(r, c)[k], -before.planes[0].block(r, c)[k]);
        }
      }
    }
  }
}

TEST(ColourOps, OutputComponentsAndTheYcckInversion) {
  struct Case {
    ColourFlags flags;
    ColourType colour;
    int count, expected;
    bool toggle;
  } cases[] = {
      {ColourFlags::Grey, ColourType::YCbCr, 3, 1, false},
      {ColourFlags::Grey, ColourType::YCCK, 4, 1, true},
      {ColourFlags::Grey, ColourType::Grey, 1, 1, false},
      {ColourFlags::Tint, ColourType::YCCK, 4, 3, true},
      {ColourFlags::Tint, ColourType::YCbCr, 3, 3, false},
      {ColourFlags::Tint, ColourType::Grey, 3, 3, false},
      {ColourFlags::Invert, ColourType::CMYK, 4, 4, false},
  };
  for (const Case& c : cases) {
    bool toggle = false;
    EXPECT_EQ(colourOutputComponents(c.flags, c.colour, c.count, toggle), c.expected);
    EXPECT_EQ(toggle, c.toggle);
  }
}

// The brightness protocol: begin keeps the luma DCs, a shift stores
// saved DC x step + 8a with step 1, cancel gives back the begin state.
TEST(ColourOps, BrightnessShiftsAndCancelGivesBackTheBeginStream) {
  for (const char* name : {"s2x2_127x93.jpg", "grey_127x93.jpg", "s1x1_prog.jpg"}) {
    SCOPED_TRACE(name);
    Document doc = open(fixture(name), true);
    CollectingSink sink;
    ASSERT_TRUE(brightnessBegin(doc, sink));
    const std::vector<uint8_t> atBegin = doc.image.jpegBuffer;
    const CoefficientImage begin = coefficientsOf(atBegin);
    const int step = begin.quant.values[begin.frame.components[0].quantTable][0];

    ASSERT_TRUE(brightnessShift(doc, 20, sink));
    ASSERT_TRUE(brightnessShift(doc, -5, sink));
    const CoefficientImage shifted = coefficientsOf(doc.image.jpegBuffer);
    EXPECT_EQ(shifted.quant.values[shifted.frame.components[0].quantTable][0], 1);
    const auto& a = begin.planes[0].coef;
    const auto& b = shifted.planes[0].coef;
    ASSERT_EQ(a.size(), b.size());
    const FrameComponent& y = begin.frame.components[0];
    for (int r = 0; r < y.heightInBlocks; ++r) {
      for (int c = 0; c < y.widthInBlocks; ++c) {
        ASSERT_EQ(shifted.planes[0].block(r, c)[0], begin.planes[0].block(r, c)[0] * step - 40);
        ASSERT_TRUE(std::equal(begin.planes[0].block(r, c) + 1, begin.planes[0].block(r, c) + 64,
                               shifted.planes[0].block(r, c) + 1));
      }
    }
    ASSERT_TRUE(brightnessCancel(doc, sink));
    EXPECT_EQ(doc.image.jpegBuffer, atBegin);
    EXPECT_TRUE(sink.messages.empty());
  }
}

TEST(ColourOps, BrightnessWithoutABeginFailsAndKeepsTheStream) {
  Document doc = open(fixture("s2x2_127x93.jpg"));
  const std::vector<uint8_t> before = doc.image.jpegBuffer;
  CollectingSink sink;
  int code = 0;
  EXPECT_FALSE(brightnessShift(doc, 10, sink, &code));
  EXPECT_EQ(code, 12);
  EXPECT_FALSE(brightnessCancel(doc, sink, &code));
  EXPECT_EQ(doc.image.jpegBuffer, before);
  // Not offered for other colour spaces: no pass, no message.
  Document rgb = open(fixture("rgb_127x93.jpg"));
  CollectingSink quiet;
  EXPECT_FALSE(brightnessBegin(rgb, quiet));
  EXPECT_TRUE(quiet.messages.empty());
}

// Chroma that shares the luma's table keeps its colour when the shift sets
// that table's DC step to 1: its DC values are rescaled, and the cancel
// brings them back.
TEST(ColourOps, BrightnessRescalesComponentsSharingTheLumaTable) {
  const std::string dir = tempDir();
  const std::string src = dir + "/shared.jpg";
  ASSERT_EQ(run("cjpeg -quality 70 -qslots 0,0,0 -outfile '" + src + "' '" +
                std::string(FNW_FIXTURE_DIR) + "/src_127x93.ppm'"),
            0);
  Document doc = open(src);
  CollectingSink sink;
  ASSERT_TRUE(brightnessBegin(doc, sink));
  const std::vector<uint8_t> atBegin = doc.image.jpegBuffer;
  const CoefficientImage begin = coefficientsOf(atBegin);
  ASSERT_EQ(begin.frame.components[1].quantTable, begin.frame.components[0].quantTable);
  const int step = begin.quant.values[0][0];
  ASSERT_GT(step, 1);
  ASSERT_TRUE(brightnessShift(doc, 0, sink));
  const CoefficientImage shifted = coefficientsOf(doc.image.jpegBuffer);
  for (int c = 1; c < 3; ++c) {
    for (std::size_t k = 0; k < begin.planes[c].coef.size(); k += 64) {
      ASSERT_EQ(shifted.planes[c].coef[k], begin.planes[c].coef[k] * step);
    }
  }
  // A shift of 0 changes no sample.
  test::writeFile(dir + "/a.jpg", atBegin);
  test::writeFile(dir + "/b.jpg", doc.image.jpegBuffer);
  EXPECT_EQ(djpegPixels(dir + "/a.jpg"), djpegPixels(dir + "/b.jpg"));
  ASSERT_TRUE(brightnessCancel(doc, sink));
  EXPECT_EQ(doc.image.jpegBuffer, atBegin);
}

// A damaged table whose DC step is 0 gives every DC of the components that
// share it no weight. A shift makes the step 1 and their DC 0, which scaling
// back could not undo; the cancel still gives back the begin's stream.
TEST(ColourOps, BrightnessCancelIsExactWithAZeroDcStep) {
  const std::string dir = tempDir();
  const std::string src = dir + "/shared.jpg";
  ASSERT_EQ(run("cjpeg -quality 70 -qslots 0,0,0 -outfile '" + src + "' '" +
                std::string(FNW_FIXTURE_DIR) + "/src_127x93.ppm'"),
            0);
  std::vector<uint8_t> bytes = readFile(src);
  std::size_t dqt = 2;
  while (dqt + 5 < bytes.size() && !(bytes[dqt] == 0xFF && bytes[dqt + 1] == 0xDB)) ++dqt;
  ASSERT_LT(dqt + 5, bytes.size());
  ASSERT_EQ(bytes[dqt + 4], 0);  // 8-bit table 0
  bytes[dqt + 5] = 0;            // its DC step
  test::writeFile(src, bytes);
  Document doc = open(src);
  CollectingSink sink;
  ASSERT_TRUE(brightnessBegin(doc, sink));
  const std::vector<uint8_t> atBegin = doc.image.jpegBuffer;
  ASSERT_EQ(coefficientsOf(atBegin).quant.values[0][0], 0);
  ASSERT_TRUE(brightnessShift(doc, 5, sink));
  ASSERT_TRUE(brightnessShift(doc, -3, sink));
  ASSERT_TRUE(brightnessCancel(doc, sink));
  EXPECT_EQ(doc.image.jpegBuffer, atBegin);
}

TEST(ColourOps, WhichColourSpacesOfferSingleColourAndBrightness) {
  const ColourType all[] = {ColourType::Unrecognised, ColourType::Grey, ColourType::RGB,
                            ColourType::YCbCr,        ColourType::CMYK, ColourType::YCCK};
  const bool single[] = {false, true, false, true, false, true};
  const bool bright[] = {false, true, false, true, false, false};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(singleColourOffered(all[i]), single[i]) << i;
    EXPECT_EQ(brightnessOffered(all[i]), bright[i]) << i;
  }
}

TEST(ColourOps, BrightnessSliderRangeAndLabel) {
  DcRange dc;
  dc.minimum = -1021;
  dc.maximum = 1016;
  const BrightnessRange r = brightnessSliderRange(dc);
  EXPECT_EQ(r.minimum, -122);  // (-2000 + 1021) / 8 = -122.375, toward zero
  EXPECT_EQ(r.maximum, 123);   // (2000 - 1016) / 8 = 123
  EXPECT_TRUE(r.contains(0));
  EXPECT_FALSE(r.contains(124));
  EXPECT_EQ(brightnessLabel(0), "明度： 0");
  EXPECT_EQ(brightnessLabel(-7), "明度： -7");
  EXPECT_EQ(brightnessLabel(12), "明度： +12");
}

// The rotated flag: set by a rotate/colour pass, honoured (Exif orientation
// written as 1) and cleared by the next pass; a save right after a turn
// resets the orientation too; without a turn the orientation is kept.
TEST(Document, RotatedFlagResetsTheExifOrientationOnce) {
  const std::string dir = tempDir();
  Document doc = open(fixture("exif_o6_date.jpg"));
  ASSERT_EQ(doc.image.exif.orientation, 6);
  CollectingSink sink;
  ASSERT_TRUE(rotateColour(doc, 1, ColourFlags::None, 0, 0, false, sink));
  EXPECT_TRUE(doc.rotated);
  EXPECT_EQ(doc.image.exif.orientation, 6);  // the turning pass itself keeps it
  ASSERT_TRUE(saveDocument(doc, dir + "/turned.jpg", SaveOptions{}, sink));
  std::string out;
  run("exiftool -s3 -n -Orientation '" + dir + "/turned.jpg'", &out);
  EXPECT_EQ(out, "1\n");

  ASSERT_TRUE(brightnessBegin(doc, sink));
  EXPECT_FALSE(doc.rotated);
  EXPECT_EQ(doc.image.exif.orientation, 1);

  Document plain = open(fixture("exif_o6_date.jpg"));
  ASSERT_TRUE(saveDocument(plain, dir + "/plain.jpg", SaveOptions{}, sink));
  run("exiftool -s3 -n -Orientation '" + dir + "/plain.jpg'", &out);
  EXPECT_EQ(out, "6\n");
  EXPECT_TRUE(sink.messages.empty());
}

// The one-pass form writes the same file as the turn in memory followed by
// the save, and leaves the document alone.
TEST(Document, TurnAndSaveInOnePassEqualsTwoPasses) {
  const std::string dir = tempDir();
  struct Case {
    int choice;
    ColourFlags colour;
    bool progressive;
    bool keepExif;
  } cases[] = {{1, ColourFlags::None, false, true},
               {5, ColourFlags::Invert, true, true},
               {2, ColourFlags::Tint, false, false},
               {0, ColourFlags::Grey, true, false},
               {0, ColourFlags::None, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    SaveOptions o;
    o.progressive = c.progressive;
    o.keepExif = c.keepExif;
    Document one = open(fixture("exif_o6_date.jpg"));
    const std::vector<uint8_t> before = one.image.jpegBuffer;
    CollectingSink sink;
    ASSERT_TRUE(rotateColourAndSave(one, c.choice, c.colour, 10, -20, dir + "/one.jpg", o, sink));
    EXPECT_EQ(one.image.jpegBuffer, before);
    Document two = open(fixture("exif_o6_date.jpg"));
    ASSERT_TRUE(rotateColour(two, c.choice, c.colour, 10, -20, false, sink));
    ASSERT_TRUE(saveDocument(two, dir + "/two.jpg", o, sink));
    std::vector<test::Segment> a = test::splitSegments(readFile(dir + "/one.jpg"));
    std::vector<test::Segment> b = test::splitSegments(readFile(dir + "/two.jpg"));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].marker, b[i].marker);
      if (a[i].marker == 0xE1) continue;  // the Exif block carries the time of writing
      EXPECT_TRUE(a[i].body == b[i].body) << i;
      EXPECT_TRUE(a[i].data == b[i].data) << i;
    }
    if (c.keepExif) {
      EXPECT_EQ(exifTagOf(dir + "/one.jpg"), exifTagOf(dir + "/two.jpg"));
    }
  }
}

TEST(Document, NothingToDoRunsNoPass) {
  Document doc = open(fixture("s2x2_127x93.jpg"));
  const std::vector<uint8_t> before = doc.image.jpegBuffer;
  CollectingSink sink;
  EXPECT_TRUE(rotateColour(doc, 0, ColourFlags::None, 0, 0, false, sink));
  EXPECT_EQ(doc.image.jpegBuffer, before);  // still the file itself, not a rewritten stream
  EXPECT_FALSE(doc.rotated);
}

TEST(Document, ResetReadsTheFileAgainAndSaveRefusesTheInput) {
  const std::string dir = tempDir();
  const std::string path = dir + "/pic.jpg";
  test::writeFile(path, readFile(fixture("s2x2_127x93.jpg")));
  Document doc = open(path, true);
  const std::vector<uint8_t> original = doc.image.jpegBuffer;
  CollectingSink sink;
  ASSERT_TRUE(rotateColour(doc, 2, ColourFlags::Grey, 0, 0, false, sink));
  EXPECT_NE(doc.image.jpegBuffer, original);

  EXPECT_FALSE(saveDocument(doc, path, SaveOptions{}, sink));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], stringText(msg::kOverwriteInput));
  EXPECT_EQ(readFile(path), readFile(fixture("s2x2_127x93.jpg")));

  ASSERT_TRUE(resetDocument(doc, sink));
  EXPECT_EQ(doc.image.jpegBuffer, original);
  EXPECT_EQ(doc.image.bitmap.width, 127);
  EXPECT_FALSE(doc.rotated);
}

}  // namespace
}  // namespace fnw
