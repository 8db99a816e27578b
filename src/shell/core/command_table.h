// The editor's commands: their ids, names, keys, status prompts and tool tips,
// and when each is enabled or checked. The window builds one action per entry
// and asks commandState after every command and every change of mode.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "codec/open_image.h"
#include "shell/core/edit_mode.h"

namespace fnw::shell {

namespace cmd {
inline constexpr int kOpen = 57601;
inline constexpr int kRotateColour = 32771;
inline constexpr int kBrightness = 32791;
inline constexpr int kSplit = 32776;
inline constexpr int kCrop = 32777;
inline constexpr int kPaste = 32790;
inline constexpr int kDate = 32795;
inline constexpr int kHoleFill = 32796;
inline constexpr int kSave = 57603;
inline constexpr int kReset = 32773;
// The check of the last saved file against its original.
inline constexpr int kVerify = 32797;
inline constexpr int kBatch = 32784;
inline constexpr int kZoom1 = 32785;
inline constexpr int kZoom2 = 32786;
inline constexpr int kZoom4 = 32787;
inline constexpr int kZoom8 = 32788;
inline constexpr int kDeleteLine = 32781;
inline constexpr int kBrightnessConfirm = 32792;
inline constexpr int kBrightnessCancel = 32793;
inline constexpr int kCropMaximum = 1070;
inline constexpr int kSettings = 32794;
inline constexpr int kHelp = 57670;
inline constexpr int kHelpTopics = 57667;
inline constexpr int kAbout = 57664;
inline constexpr int kQuit = 57665;
}  // namespace cmd

struct CommandInfo {
  int id;
  std::string_view name;
  // Key sequences in the portable text form ("Ctrl+O"); empty when none.
  std::string_view keys[2];
  std::string_view prompt;  // status-bar text while the command is pointed at
  std::string_view tip;     // tool tip
};

// Every command in table order.
std::span<const CommandInfo> commandTable();
const CommandInfo* findCommand(int id);

// What the rules look at.
struct FrameFacts {
  bool pictureOpen = false;
  bool pathCurrent = false;
  EditMode mode = EditMode::None;
  ColourType colourType = ColourType::Unrecognised;
  bool clipboardHasPicture = false;
  bool hasExifDate = false;
  bool savedFile = false;  // a file was saved since the program started
  int viewScale = 1;
  bool splitLineSelected = false;
};

struct CommandState {
  bool enabled = false;
  bool checkable = false;
  bool checked = false;
};

CommandState commandState(int id, const FrameFacts& facts);

// Tool-bar buttons from left to right; 0 stands for a separator.
std::span<const int> toolBarButtons();

// The command that InitOper starts after every open (1 rotate/colour,
// 2 brightness, 3 split, 4 crop, 5 hole fill); none for other values.
std::optional<int> initialCommand(int initOper);

// The zoom command's scale (1, 2, 4 or 8), 0 for other ids.
int zoomScale(int id);

}  // namespace fnw::shell
