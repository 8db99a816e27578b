// The options area of the save dialog: which boxes start checked, which are
// enabled, what goes back into the settings on OK, and the options of the
// pass that writes the file. The widget binds its controls to `values` and
// asks the enabling here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "codec/open_image.h"
#include "codec/save_request.h"
#include "ops/document.h"
#include "settings/settings.h"
#include "shell/core/edit_mode.h"

namespace fnw::shell {

// The facts of the open file the options area looks at.
struct SaveSource {
  const OpenImage* image = nullptr;  // kept markers and SaveDefaults
  std::string_view extension;        // of the open file
  EditMode mode = EditMode::None;
  int splitLineCount = 0;
};

// The values of the area's controls.
struct SaveOptionValues {
  bool progressive = false;
  bool optimise = false;
  bool restart = false;
  bool keepExif = false;
  bool keepComment = false;
  bool keepOther = false;
  bool saveOption = false;
  bool html = false;
  std::string imgDir;
  bool fixSize = false;
  int fixedWidth = 0;
  int fixedHeight = 0;
  settings::Colour marginColour = 0xFFFFFF;
};

// Which kinds of metadata a file carries, as the writer tells them apart.
struct MetadataPresence {
  bool comment = false;
  bool exif = false;   // an APP1 segment whose payload starts "Exif" 00 00
  bool other = false;  // any segment the writer counts as other: APPn but
                       // APP0, APP14 and Exif APP1s (so XMP in APP1 counts)
};
MetadataPresence metadataPresence(const KeptMarkerList& kept);

// The image-folder field after a change: only ASCII letters, digits and '_'
// are kept, at most kMaxImgDirLength of them; the caret moves back by the
// characters removed before it. Text and caret are in UTF-16 units, as the
// widget's line edit holds them, so a character typed from outside ASCII
// (one unit or two) goes away whole and the caret lands after the kept text.
struct FilteredText {
  std::string text;  // ASCII only, so its units are the line edit's units
  int caret = 0;
  bool changed = false;  // false: leave the field alone (no rewrite, no loop)
};
inline constexpr int kMaxImgDirLength = 255;
FilteredText filterImgDir(std::u16string_view text, int caret);

class SaveOptionsModel {
 public:
  // The dialog's file types, in filter order (index 1..3), and the extension
  // added to a name typed without one.
  static constexpr std::string_view kFilter =
      "JPEGファイル(*.jpg)|*.jpg|JPEGファイル(*.jpeg)|*.jpeg|JPEGファイル(*.jpe)|*.jpe||";
  static constexpr std::string_view kDefaultExtension = "jpg";
  // The filter's names one by one ("JPEGファイル(*.jpg)", ...), for dialogs
  // that take a list.
  static constexpr std::string_view kFilterNames[3] = {
      "JPEGファイル(*.jpg)", "JPEGファイル(*.jpeg)", "JPEGファイル(*.jpe)"};
  // The largest fixed width or height the pass accepts.
  static constexpr int kMaxFixedSide = 30000;

  // 1 "jpg", 2 "jpeg", 3 "jpe" (any case); anything else 1.
  static int filterIndexFor(std::string_view extension);

  // The area as the save command opens it: from the stored options when
  // SaveOption is set, else from the open file's own properties.
  SaveOptionsModel(const settings::Settings& s, const SaveSource& source);

  SaveOptionValues values;

  // The extension the dialog starts with and its filter index (1-based).
  const std::string& initialExtension() const { return extension_; }
  int filterIndex() const { return filterIndexFor(extension_); }

  bool splitMode() const { return split_; }
  // The dialog asks before overwriting, except for split output with lines
  // (each piece is confirmed on its own).
  bool overwritePrompt() const { return overwritePrompt_; }

  // Enabling of the controls.
  bool commentEnabled() const { return present_.comment; }
  bool exifEnabled() const { return present_.exif; }
  bool otherEnabled() const { return present_.other; }
  bool htmlEnabled() const { return split_; }     // the box and the folder field
  bool fixSizeEnabled() const { return !split_; }
  // Width, height and the colour swatch follow the "サイズ指定" box.
  bool fixedFieldsEnabled() const { return fixSizeEnabled() && values.fixSize; }

  // The fixed size as the pass takes it: only with both sides in
  // 1..kMaxFixedSide and never for split output.
  bool effectiveFixSize() const;

  // OK: the values go back into the settings. `chosenPath` is the file the
  // user chose; its folder becomes DstDir and its extension JpegExt (a
  // non-JPEG extension is stored as "jpg", as the settings load would).
  void CopyBack(settings::Settings& s, std::string_view chosenPath) const;

  // The options of the save-to-file pass. `crop` is the crop rectangle in
  // crop mode, none for the whole picture.
  SaveOptions passOptions(const settings::Settings& s, std::optional<PixelRect> crop) const;

 private:
  MetadataPresence present_;
  std::string extension_;
  bool split_ = false;
  bool overwritePrompt_ = true;
};

}  // namespace fnw::shell
