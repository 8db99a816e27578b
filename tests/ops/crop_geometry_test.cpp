// Crop placement rules: centring on the MCU grid, cut-off to a ratio, the
// batch placement and the crop bar's largest rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/message_sink.h"
#include "ops/crop_geometry.h"
#include "res/string_table.h"

namespace fnw {
namespace {

// centreOnGrid keeps min(wanted, full) and offsets it by half the slack, rounded to the nearest
// multiple of step with halves going up. For example, 4000 and 3000 give (500 + 8) / 16 = 31, so
// the offset is 31 * 16 = 496.
TEST(CentreOnGrid, RoundsTheCentringOffsetToTheStepAndKeepsTheSpanInside) {
  struct Case {
    int full, wanted, step;
    GridPlacement expected;
  };
  const Case cases[] = {
      {4000, 3000, 16, {3000, 496}},  // 16 * ((500 + 8) / 16)
      {1000, 640, 16, {640, 176}},    // 16 * ((180 + 8) / 16)
      {800, 480, 16, {480, 160}},
      {640, 300, 16, {300, 176}},
      {100, 200, 16, {100, 0}},       // wanted larger than full: whole span
      {100, 100, 16, {100, 0}},
      {100, 70, 16, {70, 16}},  // 15 rounds up to 16
      {22, 7, 16, {7, 0}},      // 7 rounds down to 0
      {20, 3, 16, {3, 16}},     // 8 is half a step: up
      {18, 3, 16, {3, 0}},
      {10, 5, 0, {5, 2}},  // a zero step counts as 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(centreOnGrid(c.full, c.wanted, c.step), c.expected)
        << c.full << " " << c.wanted << " " << c.step;
  }
}

TEST(CentreOnGrid, ASpanThatFitsExactlyAfterRoundingStays) {
  // (31 - 15) / 2 = 8, rounded up to 16: 15 + 16 = 31 still fits.
  EXPECT_EQ(centreOnGrid(31, 15, 16), (GridPlacement{15, 16}));
  // (31 - 16) / 2 = 7, which is under half a step, so the offset rounds down to 0.
  EXPECT_EQ(centreOnGrid(31, 16, 16), (GridPlacement{16, 0}));
}

// FitRatio takes the largest rectangle of rw:rh, then centres each axis as centreOnGrid does. For
// 4:3 on 1600x900, the height limits, so the width is 1200; the slack of 400 halves to 200, and
// (200 + 8) / 16 * 16 = 208. The first option flag turns the ratio for portrait pictures, and the
// second rounds the size down to the block unit. In the block-unit case, 900 is placed at (350 +
// 8) / 16 * 16 = 352, then cut to 896. In the huge case, the height is 32750 and (16375 + 8) / 16
// * 16 = 16368.
TEST(FitRatio, LargestRectangleOfTheRatioCentredOnTheGrid) {
  struct Case {
    const char* what;
    PictureGrid grid;
    int rw, rh;
    FitRatioOptions options;
    CropBox expected;
  };
  const Case cases[] = {
      {"4:3 on 1600x900", {1600, 900, 16, 16}, 4, 3, {}, {208, 0, 1200, 900}},
      {"1:1 of 4000x3000", {4000, 3000, 16, 16}, 1000, 1000, {}, {496, 0, 3000, 3000}},
      {"3:2 of a portrait picture, not turned", {3000, 4000, 16, 16}, 3000, 2000, {},
       {0, 1008, 3000, 2000}},
      {"3:2 of a portrait picture, turned to 2:3", {3000, 4000, 16, 16}, 3000, 2000,
       {true, false}, {160, 0, 2667, 4000}},
      {"turning leaves landscape pictures alone", {4000, 3000, 16, 16}, 3000, 2000,
       {true, false}, {0, 160, 4000, 2667}},
      {"equal ratio keeps the whole picture", {1200, 900, 16, 16}, 4, 3, {}, {0, 0, 1200, 900}},
      {"L size, taller cut", {1270, 1000, 8, 8}, 1270, 890, {}, {0, 56, 1270, 890}},
      {"block unit rounds the size down after placing", {1600, 900, 16, 16}, 1, 1,
       {false, true}, {352, 0, 896, 896}},
      {"zero ratio side keeps the whole picture", {640, 480, 16, 16}, 0, 3, {}, {0, 0, 640, 480}},
      {"huge ratio values do not overflow", {65500, 65500, 16, 16}, 2000000000, 1000000000, {},
       {0, 16368, 65500, 32750}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitRatio(c.grid, c.rw, c.rh, c.options), c.expected) << c.what;
  }
}

// The third argument turns the ratio for portrait pictures and the fourth rounds to the block
// unit: 2667 becomes 2656, which is 166 * 16.
TEST(RatioRect, TheBatchCutOffIsTheLargestRectangleWithItsFlags) {
  const PictureGrid portrait{3000, 4000, 16, 16};
  EXPECT_EQ(ratioRect(portrait, 3, 2, true, false), (CropBox{160, 0, 2667, 4000}));
  EXPECT_EQ(ratioRect(portrait, 3, 2, false, false), (CropBox{0, 1008, 3000, 2000}));
  EXPECT_EQ(ratioRect(portrait, 3, 2, true, true), (CropBox{160, 0, 2656, 4000}));
  const PictureGrid square{4000, 3000, 16, 16};
  EXPECT_EQ(ratioRect(square, 1, 1, true, false), (CropBox{496, 0, 3000, 3000}));
}

// messages lists the string ids expected in the batch log, in order.
struct BatchCase {
  const char* what;
  int left, top, width, height;
  bool blockUnit;
  bool placed;
  CropBox expected;
  std::vector<int> messages;
};

// On a 640x480 grid, a crop that overruns an edge is shifted back inside, logging 282 once per
// edge. For example, 400 + 320 overruns 640, so left becomes 320. A crop larger than the picture
// gives no box and logs 281. With block unit, 300x200 shrinks to 288x192.
TEST(PlaceBatchCrop, MovesCropsBackInsideAndRefusesPicturesThatAreTooSmall) {
  const PictureGrid grid{640, 480, 16, 16};
  const BatchCase cases[] = {
      {"inside", 16, 32, 320, 240, false, true, {16, 32, 320, 240}, {}},
      {"past the right edge", 400, 0, 320, 240, false, true, {320, 0, 320, 240}, {282}},
      {"past both edges: one message each", 400, 300, 320, 240, false, true,
       {320, 240, 320, 240}, {282, 282}},
      {"exactly the picture", 0, 0, 640, 480, false, true, {0, 0, 640, 480}, {}},
      {"block unit", 0, 0, 300, 200, true, true, {0, 0, 288, 192}, {}},
      {"too wide", 0, 0, 641, 100, false, false, {}, {281}},
      {"too high", 0, 0, 100, 481, false, false, {}, {281}},
  };
  for (const BatchCase& c : cases) {
    CollectingSink log(MessageSink::BatchLog);
    const auto box = placeBatchCrop(grid, c.left, c.top, c.width, c.height, c.blockUnit, log);
    ASSERT_EQ(box.has_value(), c.placed) << c.what;
    if (box) {
      EXPECT_EQ(*box, c.expected) << c.what;
    }
    std::vector<std::string> expected;
    for (int id : c.messages) expected.emplace_back(stringText(id));
    EXPECT_EQ(log.messages, expected) << c.what;
  }
}

TEST(PlaceBatchCrop, StartFieldsMustBeMultiplesOfEight) {
  // batchCropStartFault returns -1 when both starts are multiples of 8; otherwise it returns the
  // index of the first bad field, 0 for left and 1 for top. checkBatchCropStart returns the same
  // index and reports a fault to the sink with one message.
  EXPECT_EQ(batchCropStartFault(0, 0), -1);
  EXPECT_EQ(batchCropStartFault(16, 8), -1);
  EXPECT_EQ(batchCropStartFault(12, 8), 0);
  EXPECT_EQ(batchCropStartFault(12, 5), 0);  // the left field is named first
  EXPECT_EQ(batchCropStartFault(8, 5), 1);
  CollectingSink dialog;
  EXPECT_EQ(checkBatchCropStart(16, 16, dialog), -1);
  EXPECT_TRUE(dialog.messages.empty());
  EXPECT_EQ(checkBatchCropStart(16, 4, dialog), 1);
  EXPECT_EQ(dialog.messages, std::vector<std::string>{"切り抜き始点は8または16の倍数を指定して下さい。"});
}

TEST(RatioPresets, TableOfTheCutOffCombo) {
  // The combo offers eight presets. The first one's 1270x890 is the ratio used in the L-size
  // FitRatio case.
  ASSERT_EQ(std::size(kRatioPresets), 8u);
  EXPECT_STREQ(kRatioPresets[0].label, "Ｌサイズ");
  EXPECT_EQ(kRatioPresets[0].width, 1270);
  EXPECT_EQ(kRatioPresets[0].height, 890);
  EXPECT_EQ(kRatioPresets[1].width, 1414);
  EXPECT_STREQ(kRatioPresets[7].label, "その他");
}

}  // namespace
}  // namespace fnw
