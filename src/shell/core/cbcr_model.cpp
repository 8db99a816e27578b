/*
 * Keeps the dialog's current choice and whether the last typed text was refused. Picker clicks and
 * steps overwrite the choice and clear the refusal; applyText sets or clears it. label, message
 * and accept all read that one flag, so a refused text blanks the label and blocks OK until a
 * click, a step or a good text.
 */
#include "shell/core/cbcr_model.h"

#include <algorithm>

namespace fnw::shell {

CbCrModel::CbCrModel(CbCr opening) : opening_(opening), choice_(opening) {}

void CbCrModel::click(int x, int y, bool shift) {
  if (x < 0 || y < 0 || x >= kPickerSize || y >= kPickerSize) return;
  choice_ = pickerChoice(x, y, shift);
  textRefused_ = false;
}

void CbCrModel::step(int dCb, int dCr) {
  // Each component is clamped on its own, so stepping from Cb 127 by +1 leaves 127 while Cr still
  // moves.
  choice_.cb = std::clamp(choice_.cb + dCb, -128, 127);
  choice_.cr = std::clamp(choice_.cr + dCr, -128, 127);
  textRefused_ = false;
}

bool CbCrModel::applyText(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    textRefused_ = false;
    return false;
  }
  const std::optional<CbCr> parsed = parseColourText(text.substr(first));
  textRefused_ = !parsed;
  if (parsed) choice_ = *parsed;
  return parsed.has_value();
}

std::string CbCrModel::label() const { return textRefused_ ? std::string() : cbcrLabel(choice_); }

std::string CbCrModel::message() const {
  if (!textRefused_) return {};
  return "色は \"#rrggbb\"、\"R G B\"（各 0～255）または \"Cb Cr\"（各 -128～127）で、"
         "Cb と Cr が -128～127 に収まるように入力してください。";
}

}  // namespace fnw::shell
