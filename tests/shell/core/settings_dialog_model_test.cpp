/*
 * Tests the settings dialog model, which turns stored Settings into list indices, checkboxes and
 * text fields, and turns them back on OK. Construction maps the scale, the background, the date
 * colour (with a custom slot at index 8) and the date origin, which is split into separate X and Y
 * choices. check validates the three numeric text fields, and copyBack writes only when check
 * finds no problem. resetDate restores the date group alone. throughTheStore shows that what OK
 * writes survives a round trip through the INI store.
 */
#include "shell/core/settings_dialog_model.h"

#include <gtest/gtest.h>

#include "settings/ini_document.h"
#include "settings/settings_store.h"

using namespace fnw;
using namespace fnw::shell;
using settings::Settings;

namespace {

// The settings as a file would hold them after a round through the store:
// what the dialog writes must survive the next start unchanged.
Settings throughTheStore(const Settings& s) {
  // The document lives only in memory, so the round trip touches no file.
  settings::IniDocument doc;
  settings::storeSettings(s, doc);
  return settings::readSettings(doc, "/start");
}

}  // namespace

// Each row edits a default Settings and checks what the constructor shows. InitScale 0, 1, 2, 4
// and 8 map to indices 0 to 4, and an unlisted 3 shows as 0. White and any unlisted background
// both show as index 0.
TEST(SettingsDialogModel, OpensWithTheListsShowingTheStoredValues) {
  struct Case {
    const char* what;
    void (*set)(Settings&);
    void (*check)(const SettingsDialogValues&);
  } cases[] = {
      {"defaults", [](Settings&) {},
       [](const SettingsDialogValues& v) {
         EXPECT_EQ(v.initOper, 0);
         EXPECT_EQ(v.initScale, 0);
         EXPECT_EQ(v.trpPos, 0);
         EXPECT_EQ(v.background, 2);  // 808080 is "灰色"
         EXPECT_TRUE(v.initCrop);
         EXPECT_TRUE(v.showPopup);
         EXPECT_TRUE(v.autoRotate);
         EXPECT_TRUE(v.showExtension);
         EXPECT_EQ(v.colour, 0);  // FFCC00
         EXPECT_EQ(v.size, "3");
         EXPECT_EQ(v.frame, 0);
         EXPECT_EQ(v.frameWidth, 0);
         EXPECT_EQ(v.originX, 1);  // DateOrigin 3: from the right and the bottom
         EXPECT_EQ(v.originY, 1);
         EXPECT_EQ(v.offsetX, "3");
         EXPECT_EQ(v.offsetY, "3");
         EXPECT_TRUE(v.percent);
         EXPECT_FALSE(v.tall);
         EXPECT_FALSE(v.bold);
         EXPECT_FALSE(v.resetExifOrient);
       }},
      {"scales", [](Settings& s) { s.InitScale = 8; }, [](const SettingsDialogValues& v) { EXPECT_EQ(v.initScale, 4); }},
      {"scale 4", [](Settings& s) { s.InitScale = 4; }, [](const SettingsDialogValues& v) { EXPECT_EQ(v.initScale, 3); }},
      {"scale 1", [](Settings& s) { s.InitScale = 1; }, [](const SettingsDialogValues& v) { EXPECT_EQ(v.initScale, 1); }},
      {"scale 3", [](Settings& s) { s.InitScale = 3; }, [](const SettingsDialogValues& v) { EXPECT_EQ(v.initScale, 0); }},
      {"black", [](Settings& s) { s.BGColor = 0; }, [](const SettingsDialogValues& v) { EXPECT_EQ(v.background, 1); }},
      {"white", [](Settings& s) { s.BGColor = 0xFFFFFF; }, [](const SettingsDialogValues& v) { EXPECT_EQ(v.background, 0); }},
      {"other bg", [](Settings& s) { s.BGColor = 0x123456; }, [](const SettingsDialogValues& v) { EXPECT_EQ(v.background, 0); }},
      {"origin 1", [](Settings& s) { s.DateOrigin = 1; },
       [](const SettingsDialogValues& v) {
         // Together with the default 3, these rows show the layout: bit 0 of DateOrigin is originX
         // and bit 1 is originY, so 1 gives (1,0) and 2 gives (0,1).
         EXPECT_EQ(v.originX, 1);
         EXPECT_EQ(v.originY, 0);
       }},
      {"origin 2", [](Settings& s) { s.DateOrigin = 2; },
       [](const SettingsDialogValues& v) {
         EXPECT_EQ(v.originX, 0);
         EXPECT_EQ(v.originY, 1);
       }},
      {"listed colour", [](Settings& s) { s.DateColor = 0x0000FF; },
       [](const SettingsDialogValues& v) {
         // A stored colour found in the list selects its entry and leaves customColour at zero;
         // only an unlisted colour goes to slot 8.
         EXPECT_EQ(v.colour, 6);
         EXPECT_EQ(v.customColour, 0x000000u);
       }},
      {"own colour", [](Settings& s) { s.DateColor = 0x2468AC; },
       [](const SettingsDialogValues& v) {
         EXPECT_EQ(v.colour, 8);
         EXPECT_EQ(v.customColour, 0x2468ACu);
       }},
      {"others", [](Settings& s) {
         s.InitOper = 5; s.TrpPos = 3; s.InitCrop = 0; s.ShowPopup = 0; s.AutoRotate = 0;
         s.ShowExtension = 0; s.DateSize = 10; s.DateFrame = 2; s.DateFrmWidth = 1;
         s.DateOffsetX = 0; s.DateOffsetY = 7; s.DatePercent = 0; s.DateTall = 1; s.DateBold = 1;
         s.ResetExifOrient = 1; },
       [](const SettingsDialogValues& v) {
         EXPECT_EQ(v.initOper, 5);
         EXPECT_EQ(v.trpPos, 3);
         EXPECT_FALSE(v.initCrop || v.showPopup || v.autoRotate || v.showExtension || v.percent);
         EXPECT_EQ(v.size, "10");
         EXPECT_EQ(v.frame, 2);
         EXPECT_EQ(v.frameWidth, 1);
         EXPECT_EQ(v.offsetX, "0");
         EXPECT_EQ(v.offsetY, "7");
         EXPECT_TRUE(v.tall && v.bold && v.resetExifOrient);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings s;
    c.set(s);
    SettingsDialogModel m(s);
    c.check(m.values);
    // These widths are all zero or above, so the frame width list stays enabled in every row.
    EXPECT_TRUE(m.frameWidthEnabled());
  }
}

TEST(SettingsDialogModel, OkWritesEverySettingBack) {
  Settings s;
  SettingsDialogModel m(s);
  SettingsDialogValues& v = m.values;
  v.initOper = 4;
  v.initScale = 3;
  v.trpPos = 2;
  v.background = 1;
  v.initCrop = false;
  v.showPopup = false;
  v.autoRotate = false;
  v.showExtension = false;
  v.colour = 5;
  v.size = "10";
  v.frame = 1;
  v.frameWidth = 2;
  v.originX = 0;
  v.offsetX = "0";
  v.originY = 1;
  // The leading space is accepted, and the reopened dialog shows it as plain "10".
  v.offsetY = " 10";
  v.percent = false;
  v.tall = true;
  v.bold = true;
  v.resetExifOrient = true;
  ASSERT_TRUE(m.copyBack(s));
  EXPECT_EQ(s.InitOper, 4);
  // Index 3 stores InitScale 4, the fourth entry of 0, 1, 2, 4, 8.
  EXPECT_EQ(s.InitScale, 4);
  EXPECT_EQ(s.TrpPos, 2);
  EXPECT_EQ(s.BGColor, 0u);
  // Choosing background index 1 (black) also sets the contrast colour to white.
  EXPECT_EQ(s.contrastColour, 0xFFFFFFu);
  EXPECT_EQ(s.InitCrop, 0);
  EXPECT_EQ(s.ShowPopup, 0);
  EXPECT_EQ(s.AutoRotate, 0);
  EXPECT_EQ(s.ShowExtension, 0);
  EXPECT_EQ(s.DateColor, 0xFF0000u);
  EXPECT_EQ(s.DateSize, 10);
  EXPECT_EQ(s.DateFrame, 1);
  EXPECT_EQ(s.DateFrmWidth, 2);
  // originX 0 and originY 1 give DateOrigin 2 by the bit layout above.
  EXPECT_EQ(s.DateOrigin, 2);
  EXPECT_EQ(s.DateOffsetX, 0);
  EXPECT_EQ(s.DateOffsetY, 10);
  EXPECT_EQ(s.DatePercent, 0);
  EXPECT_EQ(s.DateTall, 1);
  EXPECT_EQ(s.DateBold, 1);
  EXPECT_EQ(s.ResetExifOrient, 1);

  // What OK wrote is what the next start reads, and the dialog shows it again.
  const Settings again = throughTheStore(s);
  // Rebuilt from the round-tripped settings, so each index must map back to what was chosen.
  SettingsDialogModel reopened(again);
  EXPECT_EQ(reopened.values.initScale, 3);
  EXPECT_EQ(reopened.values.background, 1);
  EXPECT_EQ(reopened.values.colour, 5);
  EXPECT_EQ(reopened.values.originX, 0);
  EXPECT_EQ(reopened.values.originY, 1);
  EXPECT_EQ(reopened.values.offsetY, "10");
}

TEST(SettingsDialogModel, ScalesAndBackgroundsMapBothWays) {
  const int scales[] = {0, 1, 2, 4, 8};
  for (int i = 0; i < 5; ++i) {
    Settings s;
    SettingsDialogModel m(s);
    m.values.initScale = i;
    ASSERT_TRUE(m.copyBack(s));
    EXPECT_EQ(s.InitScale, scales[i]);
    // Each index must survive write-then-read unchanged.
    EXPECT_EQ(SettingsDialogModel(s).values.initScale, i);
  }
  struct {
    int index;
    uint32_t colour, contrast;
  } backgrounds[] = {{0, 0xFFFFFF, 0x000000}, {1, 0x000000, 0xFFFFFF}, {2, 0x808080, 0xFFFFFF}};
  for (const auto& b : backgrounds) {
    Settings s;
    // A value outside the table shows that copyBack always overwrites contrastColour, not only
    // when the background changes.
    s.contrastColour = 0x123456;
    SettingsDialogModel m(s);
    m.values.background = b.index;
    ASSERT_TRUE(m.copyBack(s));
    EXPECT_EQ(s.BGColor, b.colour);
    EXPECT_EQ(s.contrastColour, b.contrast);
  }
  // A background none of the three shows as white and becomes white on OK.
  Settings odd;
  odd.BGColor = 0x336699;
  SettingsDialogModel m(odd);
  // The constructor showed index 0, so OK without changes writes white with black contrast and
  // loses 0x336699.
  ASSERT_TRUE(m.copyBack(odd));
  EXPECT_EQ(odd.BGColor, 0xFFFFFFu);
  EXPECT_EQ(odd.contrastColour, 0x000000u);
}

TEST(SettingsDialogModel, TheCustomColourSlot) {
  Settings s;
  s.DateColor = 0x2468AC;
  SettingsDialogModel m(s);
  // colourAt(8) returns the custom slot, while dateColour follows the current selection.
  EXPECT_EQ(m.dateColour(), 0x2468ACu);
  EXPECT_EQ(m.colourAt(0), 0xFFCC00u);
  EXPECT_EQ(m.colourAt(8), 0x2468ACu);
  // OK without touching it keeps the colour.
  Settings kept = s;
  ASSERT_TRUE(m.copyBack(kept));
  EXPECT_EQ(kept.DateColor, 0x2468ACu);

  // Setting a custom colour also moves the selection to slot 8.
  m.setCustomColour(0xFF0000);
  EXPECT_EQ(m.values.colour, 8);
  ASSERT_TRUE(m.copyBack(s));
  EXPECT_EQ(s.DateColor, 0xFF0000u);
  // Pure red is in the list too: the dialog opens on that entry next time.
  EXPECT_EQ(SettingsDialogModel(s).values.colour, 5);

  // Choosing a listed entry after the slot took a colour uses that entry.
  m.values.colour = 1;
  // Index 1 stores its listed colour, 0xFFFF00, ignoring the red still in slot 8.
  ASSERT_TRUE(m.copyBack(s));
  EXPECT_EQ(s.DateColor, 0xFFFF00u);
}

TEST(SettingsDialogModel, ResetDateWithAndWithoutShift) {
  for (const bool shift : {false, true}) {
    SCOPED_TRACE(shift);
    Settings s;
    s.DateColor = 0x0000FF;
    s.DateFrame = 2;
    s.DateFrmWidth = 2;
    s.DateOrigin = 0;
    s.DateTall = 1;
    s.DateBold = 1;
    s.DateSize = 7;
    s.DateOffsetX = 9;
    s.DateOffsetY = 8;
    // DatePercent starts opposite to what the reset gives, so the test can see the percent flag
    // flip.
    s.DatePercent = shift ? 1 : 0;
    s.InitOper = 3;  // outside the date group: untouched
    SettingsDialogModel m(s);
    // Shift picks a second set of defaults for size, offsets and percent; colour, frame, origin
    // and style reset the same either way.
    m.resetDate(shift);
    const SettingsDialogValues& v = m.values;
    EXPECT_EQ(v.colour, 0);
    EXPECT_EQ(v.frame, 0);
    EXPECT_EQ(v.frameWidth, 0);
    EXPECT_EQ(v.originX, 1);
    EXPECT_EQ(v.originY, 1);
    EXPECT_FALSE(v.tall);
    EXPECT_FALSE(v.bold);
    EXPECT_EQ(v.size, shift ? "1" : "3");
    EXPECT_EQ(v.offsetX, shift ? "2" : "3");
    EXPECT_EQ(v.offsetY, shift ? "2" : "3");
    EXPECT_EQ(v.percent, !shift);
    EXPECT_EQ(v.initOper, 3);
    ASSERT_TRUE(m.copyBack(s));
    EXPECT_EQ(s.DateColor, 0xFFCC00u);
    EXPECT_EQ(s.DateOrigin, 3);
    EXPECT_EQ(s.DateSize, shift ? 1 : 3);
    EXPECT_EQ(s.InitOper, 3);
  }
}

TEST(SettingsDialogModel, APixelEdgeWidthIsLeftAloneUnlessTheDateGroupIsReset) {
  Settings s;
  s.DateFrmWidth = -2;
  SettingsDialogModel m(s);
  // A negative width has no list entry, so the list is disabled and shows index 0.
  EXPECT_FALSE(m.frameWidthEnabled());
  EXPECT_EQ(m.values.frameWidth, 0);  // shows "細"
  m.values.frameWidth = 2;            // cannot happen through the disabled list
  ASSERT_TRUE(m.copyBack(s));
  // The disabled list's value is not written, so the stored -2 survives OK.
  EXPECT_EQ(s.DateFrmWidth, -2);

  // "初期値に戻す" means the initial thin edge, and gives the list back.
  m.resetDate(false);
  EXPECT_TRUE(m.frameWidthEnabled());
  ASSERT_TRUE(m.copyBack(s));
  // After a reset, the list is enabled again and its index 0 is written as 0.
  EXPECT_EQ(s.DateFrmWidth, 0);
}

TEST(SettingsDialogModel, OkRefusesNumbersOutsideTheirRangesAndChangesNothing) {
  struct Case {
    std::string size, offsetX, offsetY;
    std::optional<SettingsField> field;
    std::string message;
  } cases[] = {
      {"1", "0", "10", std::nullopt, ""},
      {"0", "3", "3", SettingsField::Size, "1 から 10 までの整数を入力して下さい。"},
      {"11", "3", "3", SettingsField::Size, "1 から 10 までの整数を入力して下さい。"},
      {"", "3", "3", SettingsField::Size, "1 から 10 までの整数を入力して下さい。"},
      {"3", "-1", "3", SettingsField::OffsetX, "0 から 10 までの整数を入力して下さい。"},
      {"3", "3", "x", SettingsField::OffsetY, "0 から 10 までの整数を入力して下さい。"},
      {"3", "3", "4.5", SettingsField::OffsetY, "0 から 10 までの整数を入力して下さい。"},
      {"abc", "99", "3", SettingsField::Size, "1 から 10 までの整数を入力して下さい。"},  // the first field
  };
  // Size must be an integer from 1 to 10 and each offset an integer from 0 to 10. Fields are
  // checked in the order size, offsetX, offsetY, so the last row reports size even though offsetX
  // is also bad.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size + "/" + c.offsetX + "/" + c.offsetY);
    Settings s;
    s.InitOper = 1;
    SettingsDialogModel m(s);
    m.values.size = c.size;
    m.values.offsetX = c.offsetX;
    m.values.offsetY = c.offsetY;
    m.values.initOper = 2;
    const std::optional<FieldProblem> p = m.check();
    ASSERT_EQ(p.has_value(), c.field.has_value());
    Settings after = s;
    // copyBack returns false exactly when check reports a problem, and then writes nothing.
    EXPECT_EQ(m.copyBack(after), !c.field);
    if (c.field) {
      EXPECT_EQ(p->field, *c.field);
      EXPECT_EQ(p->message, c.message);
      EXPECT_EQ(after.InitOper, 1);  // nothing written
      EXPECT_EQ(m.values.size, c.size);  // what was typed stays
    } else {
      EXPECT_EQ(after.InitOper, 2);
    }
  }
}
