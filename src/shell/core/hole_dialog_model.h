// What the hole dialog ("穴埋め") decides: the search with its sensitivity,
// the list of holes with their correction sizes, the two previews, the list
// file with its buttons, and what goes back into the settings. The widget
// shows this model and routes its controls to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/message_sink.h"
#include "codec/pixel_image.h"
#include "ops/hole_finder.h"
#include "settings/settings.h"
#include "shell/core/ranged_number.h"

namespace fnw::shell {

// The open and save dialogs of the list file, asked through this interface
// so that tests can answer them.
class HoleListFileChooser {
 public:
  virtual ~HoleListFileChooser() = default;
  // The list file to read, starting from `current` (may be empty).
  virtual std::optional<std::string> openList(const std::string& current) = 0;
  // Where to save the list, starting from `startName` (the current list's
  // path without its extension, or empty).
  virtual std::optional<std::string> saveList(const std::string& startName) = 0;
};

// A picture as the previews show it: 0xRRGGBB per pixel, rows from the top.
struct PreviewImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline constexpr uint32_t kPreviewGrey = 0x808080;  // outside the picture
inline constexpr int kPreviewZoom = 8;

// The list's columns: "No", "上から", "左から", "補正".
struct HoleRowText {
  std::string number;  // "%3d", from 1
  std::string top;     // y
  std::string left;    // x
  std::string size;    // blank when not corrected
};

class HoleDialogModel {
 public:
  static constexpr std::string_view kTitle = "穴埋め";
  static constexpr std::string_view kColumns[4] = {"No", "上から", "左から", "補正"};
  static constexpr int kSensitivityLow = 1;
  static constexpr int kSensitivityHigh = 255;
  // A refused correction size: its square would take pixels from outside
  // the picture (grey) and paste them back into it.
  static constexpr std::string_view kSquareOutside =
      "この補正値では補正する範囲が画像の外にはみ出します。\n小さい補正値を選んで下さい。";

  // The dialog as the hole command opens it: sensitivity from FHTH, list file
  // from HoleList unless that file no longer exists. `picture` is the
  // document's decoded picture and must outlive the model.
  HoleDialogModel(const PixelImage& picture, const settings::Settings& s);

  // "さがす": finds the holes with the sensitivity typed in `text`; refused
  // (with the range message in `sink`, the list kept) when the text is not a
  // number of 1..255. Too many holes report through `sink` and empty the list.
  bool find(std::string_view sensitivityText, MessageSink& sink);

  const std::vector<HoleEntry>& entries() const { return entries_; }
  int rowCount() const { return static_cast<int>(entries_.size()); }
  HoleRowText rowText(int row) const;

  // The selected row, -1 for none.
  int selected() const { return selected_; }
  void select(int row);
  // The size combo shows the selected entry's size (0 with no selection).
  int selectedSize() const;
  bool sizeEnabled() const { return selected_ >= 0; }

  // The size combo changed: the selected entry's size and size2 become `size`
  // and its correction is computed again (0 clears it). A size whose square
  // leaves the picture is refused with kSquareOutside; the entry keeps its
  // size then. False when refused or with no selection.
  bool setSize(int size, MessageSink& sink);

  // The left preview of `width` x `height` (each cut down to a multiple of 8):
  // the picture at 1:1 with the selected hole's reference pixel at the
  // centre, grey outside the picture, the correction laid over it. All grey
  // with no selection.
  PreviewImage leftPreview(int width, int height) const;
  // The central eighth of the left preview of that size, each pixel drawn
  // as an 8 x 8 square: the same size as the left one.
  PreviewImage rightPreview(int width, int height) const;

  // The list file: its path (empty when none) and whether "自動" may load it.
  const std::string& listFile() const { return listFile_; }
  bool autoEnabled() const { return !listFile_.empty(); }
  // "リスト読込": chooses the list file; "自動" is then enabled.
  bool chooseList(HoleListFileChooser& chooser);
  // "リスト保存": saves the list where the user chooses (".aul" added to a
  // name without an extension); that file becomes the list file. A file that
  // cannot be written is reported and changes nothing.
  bool saveList(HoleListFileChooser& chooser, MessageSink& sink);
  // "自動": reads the list file for this picture. A missing file or a wrong
  // header is reported and keeps the list. Lines naming squares outside the
  // picture are left out, and the user is told how many.
  bool loadList(MessageSink& sink);

  // "実行": the entries to fill (those with a correction), and FHTH and
  // HoleList stored. Refused (nothing stored, the dialog stays) when the
  // sensitivity text is not a number of 1..255.
  std::optional<std::vector<HoleEntry>> accept(std::string_view sensitivityText,
                                               settings::Settings& s, MessageSink& sink) const;
  // Closing without "実行": only the list file goes back.
  void reject(settings::Settings& s) const { s.HoleList = listFile_; }

  int sensitivity() const { return sensitivity_; }

 private:
  const PixelImage& picture_;
  int sensitivity_;
  std::vector<HoleEntry> entries_;
  int selected_ = -1;
  std::string listFile_;
};

// The message for lines of a list left out because they lie outside the
// picture.
std::string holesOutsideMessage(int count);

}  // namespace fnw::shell
