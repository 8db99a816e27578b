// What the settings dialog ("設定") decides: the controls' values taken
// from the settings record, the date group's reset, the checks of the number
// fields, and the copy-back on OK. The widget shows `values` and asks here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace fnw::shell {

// The values of the dialog's controls. Lists hold the chosen entry's index.
struct SettingsDialogValues {
  int initOper = 0;    // "コマンド"
  int initScale = 0;   // "縮小率": 0 自動, 1 1/1, 2 1/2, 3 1/4, 4 1/8
  int trpPos = 0;      // "透過色"
  int background = 0;  // "背景色": 0 白, 1 黒, 2 灰色
  bool initCrop = false;
  bool showPopup = false;
  bool autoRotate = false;
  bool showExtension = false;
  int colour = 0;                 // index in the colour list, 8 = the custom slot
  uint32_t customColour = 0;      // the custom slot's colour, 0xRRGGBB
  std::string size;               // "大きさ ( 1～10 )", as typed
  int frame = 0;                  // "縁"
  int frameWidth = 0;             // edge width, 0 細, 1 中, 2 太
  int originX = 0;                // 0 左から, 1 右から
  std::string offsetX;            // as typed
  int originY = 0;                // 0 上から, 1 下から
  std::string offsetY;            // as typed
  bool percent = false;           // "％指定"
  bool tall = false;              // "長体"
  bool bold = false;              // "太字"
  bool resetExifOrient = false;   // "回転情報をリセット"
};

// A number field the dialog refused on OK, with the message for the user.
enum class SettingsField { Size, OffsetX, OffsetY };
struct FieldProblem {
  SettingsField field;
  std::string message;
};

class SettingsDialogModel {
 public:
  static constexpr std::string_view kTitle = "設定";
  static constexpr std::array<std::string_view, 6> kCommands = {
      "なし", "回転/色", "明るさ", "分割", "切り抜き", "穴埋め"};
  static constexpr std::array<std::string_view, 5> kScales = {"自動", "1/1", "1/2", "1/4", "1/8"};
  static constexpr std::array<std::string_view, 3> kBackgrounds = {"白", "黒", "灰色"};
  static constexpr std::array<settings::Colour, 3> kBackgroundColours = {0xFFFFFF, 0x000000,
                                                                         0x808080};
  static constexpr std::array<std::string_view, 3> kFrames = {"なし", "黒", "白"};
  static constexpr std::array<std::string_view, 3> kFrameWidths = {"細", "中", "太"};
  static constexpr std::array<std::string_view, 2> kOriginsX = {"左から", "右から"};
  static constexpr std::array<std::string_view, 2> kOriginsY = {"上から", "下から"};
  // The date colours as 0xRRGGBB; the last is the custom slot.
  static constexpr std::array<uint32_t, 9> kDateColours = {
      0xFFCC00, 0xFFFF00, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000, 0x0000FF, 0xFFFFFF, 0x000000};
  static constexpr int kCustomColour = 8;
  static constexpr int kSizeLow = 1, kSizeHigh = 10;
  static constexpr int kOffsetLow = 0, kOffsetHigh = 10;

  // The dialog as it opens on `s`.
  explicit SettingsDialogModel(const settings::Settings& s);

  SettingsDialogValues values;

  // The edge-width list is disabled while the stored DateFrmWidth is a
  // pixel edge (negative), which the list cannot show; OK then leaves it.
  bool frameWidthEnabled() const { return frameWidthEnabled_; }

  // The colour of list entry `index` (the custom slot's current colour for 8).
  uint32_t colourAt(int index) const;
  // The date colour the dialog holds now.
  uint32_t dateColour() const { return colourAt(values.colour); }
  // The custom slot took a colour from the colour dialog.
  void setCustomColour(uint32_t rgb);

  // "初期値に戻す": the date group back to its defaults; with Shift, the
  // small variant (size 1, offsets 2, in steps rather than percent).
  void resetDate(bool shift);

  // The number fields checked as OK checks them; the first refused one.
  std::optional<FieldProblem> check() const;

  // OK: every setting back into `s` and the contrast colour computed again.
  // Refused (false, `s` untouched) when check() finds a problem.
  bool copyBack(settings::Settings& s) const;

 private:
  bool frameWidthEnabled_ = true;
};

}  // namespace fnw::shell
