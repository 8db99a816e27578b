/*
 * Holds the fixed command table and tool-bar layout, and derives each command's enabled and
 * checked state from FrameFacts. findCommand scans the table by id. zoomScale turns the four
 * consecutive zoom ids into powers of two. commandState groups ids into cases, most of them
 * blocked while a paste or date is being placed. Ids with no rule of their own fall to the default
 * case.
 */
#include "shell/core/command_table.h"

#include <algorithm>
#include <iterator>

#include "ops/colour_ops.h"
#include "ops/date_stamp.h"
#include "ops/paste_command.h"

namespace fnw::shell {
namespace {

// Most entries leave the second key empty; Open, Date and DeleteLine carry two sequences each.
constexpr CommandInfo kCommands[] = {
    {cmd::kOpen, "開く", {"Ctrl+O", "Ctrl+F"}, "ファイルを開きます", "Ctrl+O または Ctrl+F"},
    {cmd::kRotateColour, "回転/色", {"Ctrl+R", ""}, "画像の向き、色を設定します", "Ctrl+R"},
    {cmd::kBrightness, "明度", {"Ctrl+G", ""}, "明度を調整します", "Ctrl+G"},
    {cmd::kSplit, "分割", {"Ctrl+D", ""}, "画像を分割する線を描きます", "Ctrl+D"},
    {cmd::kCrop, "切り抜き", {"Ctrl+C", ""}, "画像を切り抜く範囲を指定します", "Ctrl+C"},
    {cmd::kPaste, "貼り込み", {"Ctrl+V", ""}, "クリップボードの画像を貼り込みます", "Ctrl+V"},
    {cmd::kDate, "日付", {"Ctrl+H", "Ctrl+Shift+H"}, "撮影日付を貼り込みます", "Ctrl+H"},
    {cmd::kHoleFill, "穴埋め", {"Ctrl+W", ""}, "写真のドット落ちの穴埋めをします", "Ctrl+W"},
    {cmd::kSave, "保存", {"Ctrl+S", ""}, "ファイルを保存します", "Ctrl+S"},
    {cmd::kReset, "ふりだし", {"Ctrl+E", ""}, "画像を初期状態に戻します", "Ctrl+E"},
    {cmd::kVerify, "検証", {"Ctrl+K", ""}, "保存したファイルが劣化なしに作られたかを確かめます", "Ctrl+K"},
    {cmd::kBatch, "一括処理", {"Ctrl+B", ""}, "フォルダー内のファイルをまとめて処理します。", "Ctrl+B"},
    {cmd::kZoom1, "1/1", {"F5", ""}, "原寸で表示します", "F5"},
    {cmd::kZoom2, "1/2", {"F6", ""}, "1/2で縮小表示します", "F6"},
    {cmd::kZoom4, "1/4", {"F7", ""}, "1/4で縮小表示します", "F7"},
    {cmd::kZoom8, "1/8", {"F8", ""}, "1/8で縮小表示します", "F8"},
    {cmd::kDeleteLine, "削除", {"Del", "Ctrl+X"}, "選択した分割線を削除します", "Del または Ctrl+X"},
    {cmd::kBrightnessConfirm, "明度確定", {"", ""}, "明度調整を確定します。", "NoKey"},
    {cmd::kBrightnessCancel, "明度キャンセル", {"", ""}, "明度調整をキャンセルします。", "NoKey"},
    {cmd::kCropMaximum, "切り抜き最大", {"", ""}, "切り抜き四角形を最大にします。", "NoKey"},
    {cmd::kSettings, "設定", {"Ctrl+T", ""}, "設定ダイアログを開きます", "Ctrl+T"},
    {cmd::kHelp, "ヘルプ", {"F1", ""}, "ヘルプを表示します", "F1"},
    {cmd::kHelpTopics, "ﾄﾋﾟｯｸの検索(&H)", {"", ""}, "ヘルプを表示します", "F1"},
    {cmd::kAbout, "ﾊﾞｰｼﾞｮﾝ情報(&A)...", {"Ctrl+A", ""}, "バージョン情報を表示します", "Ctrl+A"},
    {cmd::kQuit, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", {"Ctrl+Q", ""}, "ｱﾌﾟﾘｹｰｼｮﾝを終了します", "Ctrl+Q"},
};

// Zeros are separators; findCommand(0) returns null, since no table entry has id 0.
constexpr int kToolBar[] = {cmd::kOpen,   0,           cmd::kRotateColour, cmd::kBrightness,
                            cmd::kSplit,  cmd::kCrop,  cmd::kPaste,        cmd::kDate,
                            cmd::kHoleFill, 0,         cmd::kSave,         cmd::kVerify,
                            cmd::kReset,
                            0,            cmd::kBatch, 0,                  cmd::kZoom1,
                            cmd::kZoom2,  cmd::kZoom4, cmd::kZoom8,        0,
                            cmd::kSettings, 0,         cmd::kHelp,         cmd::kAbout};

}  // namespace

// The span views the static array, so it stays valid for the program's whole run.
std::span<const CommandInfo> commandTable() { return kCommands; }

const CommandInfo* findCommand(int id) {
  // The table is scanned in order, and the first entry with a matching id is returned.
  auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                         [id](const CommandInfo& c) { return c.id == id; });
  return it == std::end(kCommands) ? nullptr : &*it;
}

std::span<const int> toolBarButtons() { return kToolBar; }

int zoomScale(int id) {
  // This relies on the zoom ids being consecutive: kZoom4 is kZoom1 + 2, giving 1 << 2 = 4.
  if (id < cmd::kZoom1 || id > cmd::kZoom8) return 0;
  return 1 << (id - cmd::kZoom1);
}

std::optional<int> initialCommand(int initOper) {
  switch (initOper) {
    case 1: return cmd::kRotateColour;
    case 2: return cmd::kBrightness;
    case 3: return cmd::kSplit;
    case 4: return cmd::kCrop;
    case 5: return cmd::kHoleFill;
    default: return std::nullopt;
  }
}

CommandState commandState(int id, const FrameFacts& f) {
  // While a paste or date is being placed, editable is false. That disables rotate/colour, hole
  // fill, save, brightness, split, crop and paste.
  const bool placing = f.mode == EditMode::Paste || f.mode == EditMode::Date;
  const bool editable = f.pictureOpen && !placing;
  CommandState s;
  switch (id) {
    case cmd::kRotateColour:
    case cmd::kHoleFill:
    case cmd::kSave:
      s.enabled = editable;
      break;
    case cmd::kBrightness:
      s.enabled = editable && brightnessOffered(f.colourType);
      s.checkable = true;
      s.checked = f.mode == EditMode::Brightness;
      break;
    case cmd::kSplit:
      s.enabled = editable;
      s.checkable = true;
      s.checked = f.mode == EditMode::Split;
      break;
    case cmd::kCrop:
      s.enabled = editable;
      s.checkable = true;
      s.checked = f.mode == EditMode::Crop;
      break;
    case cmd::kPaste:
      // Paste also needs a picture on the clipboard. In paste mode it shows checked but disabled,
      // because editable is false there.
      s.enabled = editable && pasteAllowed(f.colourType) && f.clipboardHasPicture;
      s.checkable = true;
      s.checked = f.mode == EditMode::Paste;
      break;
    case cmd::kDate:
      // Still enabled in date mode: pressing it again steps the size.
      s.enabled = f.pictureOpen && f.mode != EditMode::Paste && datePasteAllowed(f.colourType) &&
                  f.hasExifDate;
      s.checkable = true;
      s.checked = f.mode == EditMode::Date;
      break;
    case cmd::kReset:
      // Reset looks only at pathCurrent, not at the mode or an open picture, so placing does not
      // disable it.
      s.enabled = f.pathCurrent;
      break;
    case cmd::kVerify:
      // Verify needs a save since start-up and no placing in progress; an open picture is not
      // required.
      s.enabled = f.savedFile && !placing;
      break;
    case cmd::kBatch:
      // Batch needs no picture; only placing blocks it.
      s.enabled = !placing;
      break;
    case cmd::kZoom1:
    case cmd::kZoom2:
    case cmd::kZoom4:
    case cmd::kZoom8:
      s.enabled = f.pictureOpen;
      s.checkable = true;
      // A zoom shows checked when the view scale equals its own scale, so viewScale 4 checks only
      // kZoom4.
      s.checked = f.viewScale == zoomScale(id);
      break;
    case cmd::kDeleteLine:
      // Delete is enabled only in split mode with a line selected; no other fact is consulted.
      s.enabled = f.mode == EditMode::Split && f.splitLineSelected;
      break;
    default:  // open, bar buttons, settings, help, about, quit
      // Table commands without a rule of their own are always enabled; an id not in the table, 0
      // included, comes out disabled.
      s.enabled = findCommand(id) != nullptr;
      break;
  }
  return s;
}

}  // namespace fnw::shell
