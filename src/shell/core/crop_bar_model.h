// The crop bar's data: the four field texts, the aspect lock with its ratio,
// the five recent values of each field and the field whose typed text waits
// to be applied. The bar widget shows these, runs the 800 ms typing timer and
// calls back here; the view owns the crop rectangle and is reached only
// through the setter handed to the apply calls.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ops/crop_geometry.h"
#include "shell/core/crop_field.h"
#include "settings/settings.h"

namespace fnw::shell {

inline constexpr int kCropFieldCount = 4;
inline constexpr int kRecentCount = 5;

// What the view made of a value from the bar: the value it accepted for the
// field, and the other field it had to move with it (the left after a width
// change, the top after a height change), if any.
struct CropApplyResult {
  int accepted = 0;
  std::optional<CropField> otherField;
  int otherValue = 0;
};

// The view's "set the crop from the bar" entry: field and value in, result out.
using CropSetter = std::function<CropApplyResult(CropField field, int value)>;

class CropBarModel {
 public:
  // Ratio of the aspect lock before it was ever switched on.
  static constexpr int kInitialRatio = 100;
  // Quiet time after the last keystroke before a typed value is applied.
  static constexpr int kTypingDelayMs = 800;

  // The field's text as the bar shows it.
  const std::string& text(CropField f) const { return texts_[index(f)]; }
  // The drop-down entries of a field, first entry first, as "%d" texts.
  std::array<std::string, kRecentCount> listTexts(CropField f) const;
  const settings::ValueList& list(CropField f) const { return lists_[index(f)]; }

  bool aspectLocked() const { return locked_; }
  int ratioWidth() const { return ratioW_; }
  int ratioHeight() const { return ratioH_; }
  // Width and height can be typed only while the lock is off.
  bool fieldEnabled(CropField f) const;

  // At frame creation: each list gets CropX, CropY, CropW, CropH.
  void FillLists(const settings::Settings& s);

  // The four texts become the values.
  void ShowRect(int left, int top, int width, int height);
  void ShowRect(const CropBox& box) { ShowRect(box.left, box.top, box.width, box.height); }

  // Crop mode starts (after ShowRect). With the lock on the ratio is taken
  // from the width and height texts again. Returns the field that gets the
  // focus (its whole text selected): the left with the lock on, else the
  // width. Any typed value still waiting from an earlier crop is dropped.
  CropField BeginCrop();
  // Crop mode ends: typing is ignored and a waiting value is dropped.
  void EndCrop();
  bool cropActive() const { return active_; }

  // The lock check box was clicked and is now `on`. Switching it on takes the
  // ratio from the width and height texts.
  void SetAspectLock(bool on);

  // The user changed a field's text. The field is remembered as waiting;
  // the widget (re)starts its single-shot timer and calls ApplyPending when
  // it fires, so of a quick run of keys only the last text applies. Ignored
  // (false) outside crop mode.
  bool EditText(CropField f, std::string_view text);
  std::optional<CropField> pendingField() const { return pending_; }

  // The timer fired: the waiting field's text is read as a decimal number
  // (not a number reads as 0), handed to the view, and the accepted value
  // (and the view's second field) become the texts. False when nothing was
  // waiting. The frame also calls this before a save, so that the rectangle
  // saved is the one the fields show.
  bool ApplyPending(const CropSetter& setter);

  // An entry of a field's list was chosen: it applies at once. An index
  // outside 0..4 (the list closed without a choice) changes nothing.
  bool ChooseEntry(CropField f, int entry, const CropSetter& setter);

  // The largest rectangle the crop-maximum button gives: of the locked ratio,
  // or the whole picture with the lock off.
  CropBox MaximumRect(const PictureGrid& grid) const;

  // After a save in crop mode: each field's value goes to the front of its
  // list (moved there when it was already listed, else the fifth entry
  // drops out), then the lists are written back to CropX..CropH.
  void PushRecent(settings::Settings& s);

  // The bar's reading of a field text: optional blanks, an optional sign and
  // decimal digits; no digits read as 0, values beyond the int range are
  // held at its ends.
  static int fieldValue(std::string_view text);

 private:
  static int index(CropField f) { return static_cast<int>(f); }
  void apply(CropField f, int value, const CropSetter& setter);
  void takeRatio();

  std::array<std::string, kCropFieldCount> texts_;
  std::array<settings::ValueList, kCropFieldCount> lists_{};
  bool locked_ = false;
  int ratioW_ = kInitialRatio;
  int ratioH_ = kInitialRatio;
  bool active_ = false;
  std::optional<CropField> pending_;
};

}  // namespace fnw::shell
