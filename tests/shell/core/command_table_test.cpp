/*
 * Checks the command table and the rules that derive each command's state. Ids are unique, there
 * are 25 of them, and every non-zero toolbar entry names a command. commandState takes a
 * FrameFacts snapshot of mode, colour type, clipboard, date, open picture and saved file, and
 * returns the enabled and checked flags. initialCommand and zoomScale map stored numbers and zoom
 * commands to their values.
 */
#include "shell/core/command_table.h"

#include <gtest/gtest.h>

#include <set>

namespace fnw::shell {
namespace {

// Toolbar entries equal to 0 are skipped, as they name no command.
TEST(CommandTable, IdsAreUniqueAndEveryButtonIsACommand) {
  std::set<int> ids;
  for (const auto& c : commandTable()) EXPECT_TRUE(ids.insert(c.id).second) << c.id;
  EXPECT_EQ(ids.size(), 25u);
  for (int id : toolBarButtons())
    if (id != 0) {
      EXPECT_NE(findCommand(id), nullptr) << id;
    }
}

TEST(CommandTable, TextsAndKeysOfSomeCommands) {
  const CommandInfo* date = findCommand(cmd::kDate);
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->keys[0], "Ctrl+H");
  EXPECT_EQ(date->keys[1], "Ctrl+Shift+H");
  EXPECT_EQ(date->prompt, "撮影日付を貼り込みます");
  EXPECT_EQ(findCommand(cmd::kOpen)->tip, "Ctrl+O または Ctrl+F");
  EXPECT_EQ(findCommand(cmd::kDeleteLine)->keys[1], "Ctrl+X");
  EXPECT_EQ(findCommand(cmd::kQuit)->keys[0], "Ctrl+Q");
}

// Every precondition is met here, so in the tests that use it only the mode and the colour type
// change the result.
FrameFacts openPicture(EditMode mode, ColourType colour = ColourType::YCbCr) {
  FrameFacts f;
  f.pictureOpen = true;
  f.pathCurrent = true;
  f.mode = mode;
  f.colourType = colour;
  f.clipboardHasPicture = true;
  f.hasExifDate = true;
  f.savedFile = true;
  return f;
}

// The enable rules by mode: placing a paste or a date locks out every other
// edit, but the date command stays on in date mode to step the size.
TEST(CommandTable, EnableRulesByMode) {
  struct Row {
    int id;
    bool none, split, crop, bright, paste, date;
  };
  // Reset, zoom, open, settings and quit stay on in every mode. In paste mode every edit command
  // is off, and in date mode only the date command stays on.
  const Row rows[] = {
      {cmd::kRotateColour, 1, 1, 1, 1, 0, 0}, {cmd::kBrightness, 1, 1, 1, 1, 0, 0},
      {cmd::kSplit, 1, 1, 1, 1, 0, 0},        {cmd::kCrop, 1, 1, 1, 1, 0, 0},
      {cmd::kPaste, 1, 1, 1, 1, 0, 0},        {cmd::kDate, 1, 1, 1, 1, 0, 1},
      {cmd::kHoleFill, 1, 1, 1, 1, 0, 0},     {cmd::kSave, 1, 1, 1, 1, 0, 0},
      {cmd::kReset, 1, 1, 1, 1, 1, 1},        {cmd::kBatch, 1, 1, 1, 1, 0, 0},
      {cmd::kVerify, 1, 1, 1, 1, 0, 0},
      {cmd::kZoom4, 1, 1, 1, 1, 1, 1},        {cmd::kOpen, 1, 1, 1, 1, 1, 1},
      {cmd::kSettings, 1, 1, 1, 1, 1, 1},     {cmd::kQuit, 1, 1, 1, 1, 1, 1},
  };
  for (const Row& r : rows) {
    const bool want[] = {r.none, r.split, r.crop, r.bright, r.paste, r.date};
    // The loop casts 0..5 to EditMode, so each row's columns must follow the enum's order: none,
    // split, crop, brightness, paste, date.
    for (int m = 0; m <= 5; ++m)
      EXPECT_EQ(commandState(r.id, openPicture(static_cast<EditMode>(m))).enabled, want[m])
          << r.id << " mode " << m;
  }
}

// RGB, CMYK and YCCK disable brightness, paste and date, but not colour rotation, while grey keeps
// brightness on. Paste then also needs a picture on the clipboard, and date needs an Exif date.
TEST(CommandTable, ColourTypeClipboardDateAndPictureRules) {
  for (ColourType t : {ColourType::RGB, ColourType::CMYK, ColourType::YCCK}) {
    FrameFacts f = openPicture(EditMode::None, t);
    EXPECT_FALSE(commandState(cmd::kBrightness, f).enabled);
    EXPECT_FALSE(commandState(cmd::kPaste, f).enabled);
    EXPECT_FALSE(commandState(cmd::kDate, f).enabled);
    EXPECT_TRUE(commandState(cmd::kRotateColour, f).enabled);
  }
  FrameFacts grey = openPicture(EditMode::None, ColourType::Grey);
  EXPECT_TRUE(commandState(cmd::kBrightness, grey).enabled);
  grey.clipboardHasPicture = false;
  EXPECT_FALSE(commandState(cmd::kPaste, grey).enabled);
  grey.hasExifDate = false;
  EXPECT_FALSE(commandState(cmd::kDate, grey).enabled);

  FrameFacts none;  // nothing open
  EXPECT_FALSE(commandState(cmd::kSave, none).enabled);
  EXPECT_FALSE(commandState(cmd::kZoom1, none).enabled);
  EXPECT_FALSE(commandState(cmd::kReset, none).enabled);
  EXPECT_TRUE(commandState(cmd::kBatch, none).enabled);
  none.pathCurrent = true;  // a png made current: reset still reads it again
  EXPECT_TRUE(commandState(cmd::kReset, none).enabled);
  // The check needs a saved file, not an open picture.
  EXPECT_FALSE(commandState(cmd::kVerify, none).enabled);
  none.savedFile = true;
  EXPECT_TRUE(commandState(cmd::kVerify, none).enabled);
}

// Checked states follow the mode and viewScale. Delete line needs both split mode and a selected
// line.
TEST(CommandTable, CheckedStatesAndDeleteLine) {
  FrameFacts f = openPicture(EditMode::Crop);
  f.viewScale = 4;
  EXPECT_TRUE(commandState(cmd::kCrop, f).checked);
  EXPECT_FALSE(commandState(cmd::kSplit, f).checked);
  EXPECT_TRUE(commandState(cmd::kZoom4, f).checked);
  EXPECT_FALSE(commandState(cmd::kZoom1, f).checked);
  EXPECT_FALSE(commandState(cmd::kDeleteLine, f).enabled);
  f.mode = EditMode::Split;
  EXPECT_FALSE(commandState(cmd::kDeleteLine, f).enabled);
  f.splitLineSelected = true;
  EXPECT_TRUE(commandState(cmd::kDeleteLine, f).enabled);
}

// initialCommand maps 4 to crop and 5 to hole fill; 0 and 6 give no command. zoomScale returns the
// factor for a zoom command and 0 for any other command.
TEST(CommandTable, InitialCommandAndZoom) {
  EXPECT_EQ(initialCommand(4), cmd::kCrop);
  EXPECT_EQ(initialCommand(5), cmd::kHoleFill);
  EXPECT_FALSE(initialCommand(0));
  EXPECT_FALSE(initialCommand(6));
  EXPECT_EQ(zoomScale(cmd::kZoom8), 8);
  EXPECT_EQ(zoomScale(cmd::kSave), 0);
}

}  // namespace
}  // namespace fnw::shell
