#include "shell/core/crop_bar_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace fnw::shell {
namespace {

// Stands in for the view: records every value handed to it and answers with
// what it is told to.
struct FakeView {
  struct Call {
    CropField field;
    int value;
  };
  std::vector<Call> calls;
  std::optional<CropApplyResult> answer;  // else the value is accepted as it is

  CropSetter setter() {
    return [this](CropField f, int v) {
      calls.push_back({f, v});
      return answer ? *answer : CropApplyResult{v, std::nullopt, 0};
    };
  }
};

class CropBar : public ::testing::Test {
 protected:
  void SetUp() override {
    bar.FillLists(settings);
    bar.ShowRect(0, 0, 640, 480);
    bar.BeginCrop();
  }
  settings::Settings settings;
  CropBarModel bar;
  FakeView view;
};

TEST_F(CropBar, ListsAreTheStoredValuesAsDecimalTexts) {
  settings.CropW = {100, 200, -1, -1, -1};
  bar.FillLists(settings);
  EXPECT_EQ(bar.listTexts(CropField::Width),
            (std::array<std::string, 5>{"100", "200", "-1", "-1", "-1"}));
  EXPECT_EQ(bar.listTexts(CropField::Height),
            (std::array<std::string, 5>{"240", "512", "480", "600", "768"}));
}

TEST_F(CropBar, QuickTypingAppliesOnlyTheLastTextOnce) {
  for (const char* text : {"1", "12", "128"}) {
    ASSERT_TRUE(bar.EditText(CropField::Width, text));
  }
  EXPECT_EQ(bar.pendingField(), CropField::Width);
  EXPECT_TRUE(bar.ApplyPending(view.setter()));
  EXPECT_FALSE(bar.ApplyPending(view.setter()));  // a second timer shot finds nothing
  ASSERT_EQ(view.calls.size(), 1u);
  EXPECT_EQ(view.calls[0].field, CropField::Width);
  EXPECT_EQ(view.calls[0].value, 128);
}

TEST_F(CropBar, TheViewsAnswerBecomesTheTexts) {
  // A width too large for the picture: the view gives the whole width and
  // moves the left edge to 0.
  bar.ShowRect(320, 0, 640, 480);
  view.answer = CropApplyResult{1600, CropField::Left, 0};
  bar.EditText(CropField::Width, "5000");
  bar.ApplyPending(view.setter());
  EXPECT_EQ(bar.text(CropField::Width), "1600");
  EXPECT_EQ(bar.text(CropField::Left), "0");
  EXPECT_EQ(bar.text(CropField::Top), "0");
}

TEST(CropBarFieldValue, ReadsLeadingDecimalNumberElseZero) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"128", 128},        {"", 0},          {"abc", 0},          {"12ab", 12},
      {" 7", 7},           {"-16", -16},     {"+5", 5},           {"0128", 128},
      {"99999999999", 2147483647},           {"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CropBarModel::fieldValue(c.text), c.value) << c.text;
}

TEST_F(CropBar, NonNumberAppliesZero) {
  bar.EditText(CropField::Left, "x");
  bar.ApplyPending(view.setter());
  ASSERT_EQ(view.calls.size(), 1u);
  EXPECT_EQ(view.calls[0].value, 0);
  EXPECT_EQ(bar.text(CropField::Left), "0");
}

TEST_F(CropBar, NothingAppliesOutsideCropMode) {
  bar.EditText(CropField::Top, "64");
  bar.EndCrop();  // crop left before the timer fired
  EXPECT_FALSE(bar.ApplyPending(view.setter()));
  EXPECT_FALSE(bar.EditText(CropField::Top, "96"));
  EXPECT_FALSE(bar.ChooseEntry(CropField::Top, 0, view.setter()));
  EXPECT_TRUE(view.calls.empty());
  // A new crop does not pick up the old typing either.
  bar.BeginCrop();
  EXPECT_FALSE(bar.pendingField());
}

TEST_F(CropBar, ChoosingAnEntryAppliesAtOnce) {
  EXPECT_TRUE(bar.ChooseEntry(CropField::Width, 3, view.setter()));  // 800
  ASSERT_EQ(view.calls.size(), 1u);
  EXPECT_EQ(view.calls[0].value, 800);
  EXPECT_EQ(bar.text(CropField::Width), "800");
  // Closing the list without a choice changes nothing.
  EXPECT_FALSE(bar.ChooseEntry(CropField::Width, -1, view.setter()));
  EXPECT_FALSE(bar.ChooseEntry(CropField::Width, 5, view.setter()));
  EXPECT_EQ(view.calls.size(), 1u);
}

TEST_F(CropBar, AChoiceReplacesTypingInTheSameFieldOnly) {
  bar.EditText(CropField::Width, "12");
  bar.ChooseEntry(CropField::Width, 0, view.setter());
  EXPECT_FALSE(bar.ApplyPending(view.setter()));  // the stale "12" does not follow

  bar.EditText(CropField::Left, "32");
  bar.ChooseEntry(CropField::Width, 1, view.setter());
  EXPECT_TRUE(bar.ApplyPending(view.setter()));  // what was typed elsewhere still applies
  EXPECT_EQ(view.calls.back().field, CropField::Left);
  EXPECT_EQ(view.calls.back().value, 32);
}

TEST_F(CropBar, BeginCropFocusAndEnablingFollowTheLock) {
  EXPECT_EQ(bar.BeginCrop(), CropField::Width);
  EXPECT_TRUE(bar.fieldEnabled(CropField::Width));
  EXPECT_TRUE(bar.fieldEnabled(CropField::Height));

  bar.SetAspectLock(true);
  bar.ShowRect(0, 0, 1600, 900);
  EXPECT_EQ(bar.BeginCrop(), CropField::Left);
  EXPECT_FALSE(bar.fieldEnabled(CropField::Width));
  EXPECT_FALSE(bar.fieldEnabled(CropField::Height));
  EXPECT_TRUE(bar.fieldEnabled(CropField::Left));
  EXPECT_TRUE(bar.fieldEnabled(CropField::Top));
  EXPECT_EQ(bar.ratioWidth(), 1600);  // taken again from the texts
  EXPECT_EQ(bar.ratioHeight(), 900);
}

TEST_F(CropBar, RatioStartsAt100AndIsTakenWhenTheLockGoesOn) {
  CropBarModel fresh;
  EXPECT_EQ(fresh.ratioWidth(), 100);
  EXPECT_EQ(fresh.ratioHeight(), 100);

  bar.SetAspectLock(true);
  EXPECT_EQ(bar.ratioWidth(), 640);
  EXPECT_EQ(bar.ratioHeight(), 480);
  bar.ShowRect(0, 0, 300, 200);
  bar.SetAspectLock(false);  // switching off keeps the ratio
  EXPECT_EQ(bar.ratioWidth(), 640);
  EXPECT_TRUE(bar.fieldEnabled(CropField::Width));
}

TEST_F(CropBar, ASideThatIsNotPositiveKeepsTheOldRatio) {
  // The view divides by the ratio; 0 or a negative side must not reach it.
  bar.ShowRect(0, 0, 0, 480);
  bar.SetAspectLock(true);
  EXPECT_EQ(bar.ratioWidth(), 100);
  EXPECT_EQ(bar.ratioHeight(), 100);
  bar.SetAspectLock(false);
  bar.ShowRect(0, 0, 400, -3);
  bar.SetAspectLock(true);
  EXPECT_EQ(bar.ratioWidth(), 100);
}

TEST_F(CropBar, MaximumRectOfTheLockedRatio) {
  const PictureGrid grid{1600, 900, 16, 16};
  EXPECT_EQ(bar.MaximumRect(grid), (CropBox{0, 0, 1600, 900}));  // lock off: all of it
  bar.ShowRect(0, 0, 4, 3);
  bar.SetAspectLock(true);
  EXPECT_EQ(bar.MaximumRect(grid), (CropBox{208, 0, 1200, 900}));
}

TEST_F(CropBar, PushRecentPutsTheSavedCropFirst) {
  bar.ShowRect(100, 50, 640, 480);
  bar.PushRecent(settings);
  // New values push the fifth out; listed ones move to the front.
  EXPECT_EQ(settings.CropX, (settings::ValueList{100, 0, 32, 64, 96}));
  EXPECT_EQ(settings.CropY, (settings::ValueList{50, 0, 32, 64, 96}));
  EXPECT_EQ(settings.CropW, (settings::ValueList{640, 320, 768, 800, 1024}));
  EXPECT_EQ(settings.CropH, (settings::ValueList{480, 240, 512, 600, 768}));
  EXPECT_EQ(bar.listTexts(CropField::Left)[0], "100");
}

TEST(CropBarRecent, OneListMovesOrDrops) {
  struct Case {
    settings::ValueList before;
    int value;
    settings::ValueList after;
  } cases[] = {
      {{1, 2, 3, 4, 5}, 1, {1, 2, 3, 4, 5}},      // already first
      {{1, 2, 3, 4, 5}, 3, {3, 1, 2, 4, 5}},      // moved, not doubled
      {{1, 2, 3, 4, 5}, 5, {5, 1, 2, 3, 4}},      // the last one moved
      {{1, 2, 3, 4, 5}, 9, {9, 1, 2, 3, 4}},      // new: the fifth drops
      {{7, -1, -1, -1, -1}, 8, {8, 7, -1, -1, -1}},
      {{2, 2, 3, 4, 5}, 2, {2, 2, 3, 4, 5}},      // only the first match moves
  };
  for (const Case& c : cases) {
    settings::Settings s;
    s.CropW = c.before;
    CropBarModel bar;
    bar.FillLists(s);
    bar.ShowRect(0, 0, c.value, 480);
    bar.PushRecent(s);
    EXPECT_EQ(s.CropW, c.after) << c.value;
  }
}

TEST_F(CropBar, PushRecentTwiceDoesNotDuplicate) {
  bar.ShowRect(100, 50, 640, 480);
  bar.PushRecent(settings);
  bar.PushRecent(settings);
  EXPECT_EQ(settings.CropX, (settings::ValueList{100, 0, 32, 64, 96}));
}

}  // namespace
}  // namespace fnw::shell
