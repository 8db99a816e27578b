// What the CbCr colour choice dialog decides: the choice from the picker or
// the text field, the label, and what OK and Cancel leave.
#pragma once

#include <string>
#include <string_view>

#include "ops/cbcr_colour.h"

namespace fnw::shell {

class CbCrModel {
 public:
  static constexpr int kPickerSize = 256;
  // The text field is read this long after its last keystroke.
  static constexpr int kTextDelayMs = 800;

  explicit CbCrModel(CbCr opening);

  CbCr choice() const { return choice_; }
  CbCr opening() const { return opening_; }

  // A click at picker pixel (x, y), 0..255 each; Shift picks (0, 0). Clicks
  // outside the picker are ignored.
  void click(int x, int y, bool shift);
  // Moves the choice by (dCb, dCr), kept inside the picker: the keyboard's
  // way of picking.
  void step(int dCb, int dCr);

  // The text field's content, read after the typing pause. A text that
  // names no colour in range clears the label and keeps the choice; it is
  // then the text in the way of OK. Empty text is no request at all.
  bool applyText(std::string_view text);
  bool textRefused() const { return textRefused_; }

  // "Cb= %d  Cr= %d" of the choice, or empty after a refused text.
  std::string label() const;
  // Why a text was refused (empty when none was).
  std::string message() const;

  // OK: false while the text field holds a refused text, so what was typed
  // is neither lost nor taken.
  bool accept() const { return !textRefused_; }
  // Cancel: the values at opening.
  CbCr cancel() const { return opening_; }

 private:
  CbCr opening_;
  CbCr choice_;
  bool textRefused_ = false;
};

}  // namespace fnw::shell
