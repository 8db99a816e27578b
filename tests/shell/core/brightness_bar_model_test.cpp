/*
 * Checks the brightness slider model. Begin turns a decoded picture's luma DC extremes into a
 * slider range with fixed steps, starting at 0. The label shows the signed value, and Scroll
 * updates the value on every position but returns true only when the scroll ends, keeping the
 * value inside the range.
 */
#include "shell/core/brightness_bar_model.h"

#include <gtest/gtest.h>

namespace fnw::shell {
namespace {

Document pictureWithDc(int minimum, int maximum) {
  Document doc;
  doc.image.jpegBuffer = {0xFF, 0xD8, 0xFF, 0xD9};
  doc.image.width = 64;
  doc.image.height = 64;
  doc.image.bitmap.allocate(8, 8);  // a decoded picture: the range comes from dcRange
  doc.image.dcRange.minimum = minimum;
  doc.image.dcRange.maximum = maximum;
  return doc;
}

// The range works out as (-2000 - dcMin) / 8 to (2000 - dcMax) / 8, truncated. For example, dcMin
// -1003 gives -997 / 8 = -124, and dcMax 5... dcMax 1016 gives 984 / 8 = 123.
TEST(BrightnessBar, SliderRangeFromTheLumaDcExtremes) {
  struct Case {
    int dcMin, dcMax, lo, hi;
  } cases[] = {
      {-1000, 1000, -125, 125},
      {-1003, 1003, -124, 124},  // -997 / 8 truncates toward zero
      {5, 1016, -250, 123},      // -2005 / 8 is -250, not -251
      {-1024, -1024, -122, 378},
  };
  for (const Case& c : cases) {
    BrightnessBarModel bar;
    const SliderSetup s = bar.Begin(pictureWithDc(c.dcMin, c.dcMax));
    EXPECT_EQ(s.minimum, c.lo) << c.dcMin;
    EXPECT_EQ(s.maximum, c.hi) << c.dcMax;
    EXPECT_EQ(s.pageStep, 16);
    EXPECT_EQ(s.singleStep, 1);
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(bar.label(), "明度： 0");
  }
}

// sliderFor widens a range that misses 0 so that 0 lies inside it: {5,40} becomes 0..40, and
// {-40,-5} ends at 0.
TEST(BrightnessBar, RangeAlwaysReachesTheUnchangedPicture) {
  // DC values already past ±2000 would give a range without 0.
  EXPECT_EQ(BrightnessBarModel::sliderFor({5, 40}).minimum, 0);
  EXPECT_EQ(BrightnessBarModel::sliderFor({5, 40}).maximum, 40);
  EXPECT_EQ(BrightnessBarModel::sliderFor({-40, -5}).maximum, 0);
  BrightnessBarModel bar;
  EXPECT_EQ(bar.Begin(Document{}), SliderSetup{});  // no picture: 0..0
}

TEST(BrightnessBar, LabelSignsAndInitialText) {
  BrightnessBarModel bar;
  // Before any value is set, the label is the bare title, with no colon and no number.
  EXPECT_EQ(bar.label(), "明度");
  struct Case {
    int value;
    const char* label;
  } cases[] = {{0, "明度： 0"}, {5, "明度： +5"}, {-3, "明度： -3"}, {1, "明度： +1"}};
  for (const Case& c : cases) {
    bar.SetValue(c.value);
    EXPECT_EQ(bar.label(), c.label);
    EXPECT_EQ(bar.value(), c.value);
  }
}

TEST(BrightnessBar, ScrollShowsEveryPositionAndRunsThePassOnlyAtTheEnd) {
  BrightnessBarModel bar;
  bar.Begin(pictureWithDc(-1000, 1000));
  EXPECT_FALSE(bar.Scroll(10, false));
  EXPECT_EQ(bar.label(), "明度： +10");
  EXPECT_TRUE(bar.Scroll(12, true));
  EXPECT_EQ(bar.value(), 12);
  // With the range -125..125 from the DC extremes ±1000, a scroll to 500 stops at 125.
  bar.Scroll(500, true);  // held at the slider's end
  EXPECT_EQ(bar.value(), 125);
}

}  // namespace
}  // namespace fnw::shell
