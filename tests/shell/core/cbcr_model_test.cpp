/*
 * Checks the Cb/Cr picker model. Text is read as "#rrggbb", as three decimals R G B, or as two
 * decimals Cb Cr, each within its range. A refused text clears the label, sets a message and
 * blocks accept, but leaves the choice as it was. A mended text, a click, an arrow step or blank
 * text lifts the refusal. Clicks map picker coordinates to values, steps stay inside the picker,
 * and cancel returns the opening value.
 */
#include "shell/core/cbcr_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fnw::shell {
namespace {

TEST(CbCrText, EachFormReadsAfterThePauseAndOutOfRangeIsRefused) {
  const struct {
    const char* text;
    std::optional<CbCr> result;  // nothing: refused
  } cases[] = {
      // Pure red: Cr = 12750000 / 100000, Cb = -4302870 / 100000 truncated.
      {"#ff0000", CbCr{-43, 127}},
      {"#FF0000", CbCr{-43, 127}},
      {"255 0 0", CbCr{-43, 127}},
      {"  255   0 0", CbCr{-43, 127}},
      {"0 0 255", CbCr{127, -20}},
      {"0 255 0", CbCr{-84, -106}},
      {"-43 127", CbCr{-43, 127}},
      {"-128 127", CbCr{-128, 127}},
      {"#ff000", std::nullopt},     // five digits
      {"#ff00000", std::nullopt},   // seven
      {"#gg0000", std::nullopt},
      {"256 0 0", std::nullopt},    // R beyond a byte
      {"-1 0 0", std::nullopt},
      {"128 0", std::nullopt},      // Cb beyond 127
      {"0 -129", std::nullopt},
      {"12", std::nullopt},
      {"1 2 3 4", std::nullopt},
      {"red", std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh model at {5,6}, so the refused cases can show that the choice
    // is untouched.
    CbCrModel m({5, 6});
    EXPECT_EQ(m.applyText(c.text), c.result.has_value()) << c.text;
    if (c.result) {
      EXPECT_EQ(m.choice(), *c.result) << c.text;
      EXPECT_FALSE(m.textRefused());
      EXPECT_TRUE(m.message().empty());
      EXPECT_TRUE(m.accept());
    } else {
      // The label clears, the choice stays, OK waits for a mended text.
      EXPECT_EQ(m.choice(), (CbCr{5, 6})) << c.text;
      EXPECT_EQ(m.label(), "") << c.text;
      EXPECT_FALSE(m.message().empty());
      EXPECT_FALSE(m.accept()) << c.text;
    }
  }
}

// After "x" is refused, step(1,0) moves from {-128,-128} to {-127,-128}. Blank text returns false
// but lifts the refusal and keeps that choice.
TEST(CbCrText, AMendedTextOrAPickLiftsTheRefusalAndEmptyTextAsksNothing) {
  CbCrModel m({1, 2});
  ASSERT_FALSE(m.applyText("300 0 0"));
  ASSERT_TRUE(m.applyText("#808080"));
  EXPECT_EQ(m.choice(), (CbCr{0, 0}));
  EXPECT_EQ(m.label(), "Cb= 0  Cr= 0");

  ASSERT_FALSE(m.applyText("#12"));
  m.click(0, 0, false);
  EXPECT_TRUE(m.accept());
  EXPECT_EQ(m.label(), "Cb= -128  Cr= -128");

  ASSERT_FALSE(m.applyText("x"));
  m.step(1, 0);
  EXPECT_TRUE(m.accept());

  ASSERT_FALSE(m.applyText("x"));
  EXPECT_FALSE(m.applyText("  "));
  EXPECT_TRUE(m.accept());
  EXPECT_EQ(m.choice(), (CbCr{-127, -128}));
}

TEST(CbCrPick, ClicksShiftArrowsAndCancel) {
  CbCrModel m({7, -9});
  EXPECT_EQ(m.label(), "Cb= 7  Cr= -9");
  // A click subtracts 128 from each coordinate: (10,200) gives Cb -118, Cr 72, and (255,255) gives
  // 127,127.
  m.click(10, 200, false);
  EXPECT_EQ(m.choice(), (CbCr{-118, 72}));
  EXPECT_EQ(m.label(), "Cb= -118  Cr= 72");
  m.click(255, 255, false);
  EXPECT_EQ(m.choice(), (CbCr{127, 127}));
  m.click(40, 40, true);  // Shift: neutral grey wherever the click falls
  EXPECT_EQ(m.choice(), (CbCr{0, 0}));
  m.click(256, 3, false);  // outside the picker
  m.click(3, -1, false);
  EXPECT_EQ(m.choice(), (CbCr{0, 0}));

  // Steps are clamped to -128..127: from {0,0}, (200,-300) gives {127,-128}, and (-16,1) then
  // gives {111,-127}.
  m.step(200, -300);  // kept inside the picker
  EXPECT_EQ(m.choice(), (CbCr{127, -128}));
  m.step(-16, 1);
  EXPECT_EQ(m.choice(), (CbCr{111, -127}));

  EXPECT_EQ(m.cancel(), (CbCr{7, -9}));
  EXPECT_EQ(m.opening(), (CbCr{7, -9}));
}

}  // namespace
}  // namespace fnw::shell
