/*
 * Holds the crop bar's field texts, recent-value lists and aspect ratio, and turns typed or chosen
 * values into calls on the view's CropSetter. Typing only records a pending field, and only while
 * crop mode is active. ApplyPending or ChooseEntry parses the value, passes it to the setter and
 * writes back what the view accepted. BeginCrop and SetAspectLock refresh the ratio from the
 * texts. PushRecent moves the current values to the front of each list and copies the lists into
 * the settings.
 */
#include "shell/core/crop_bar_model.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace fnw::shell {

int CropBarModel::fieldValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // Only one sign is read: "--5" stops at the second '-' and reads as 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The cap at INT_MAX + 1 stops growth on long digit runs and lets "-2147483648" read exactly;
    // "+99999999999" ends at INT_MAX after the final clamp.
    v = std::min<int64_t>(v * 10 + (text[i] - '0'), int64_t{INT_MAX} + 1);
  }
  if (negative) v = -v;
  return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

std::array<std::string, kRecentCount> CropBarModel::listTexts(CropField f) const {
  std::array<std::string, kRecentCount> out;
  for (int i = 0; i < kRecentCount; ++i) out[i] = std::to_string(lists_[index(f)][i]);
  return out;
}

bool CropBarModel::fieldEnabled(CropField f) const {
  return !(locked_ && (f == CropField::Width || f == CropField::Height));
}

void CropBarModel::FillLists(const settings::Settings& s) {
  // The list order Left, Top, Width, Height matches CropField's values, which index() uses.
  lists_ = {s.CropX, s.CropY, s.CropW, s.CropH};
}

void CropBarModel::ShowRect(int left, int top, int width, int height) {
  texts_ = {std::to_string(left), std::to_string(top), std::to_string(width),
            std::to_string(height)};
}

// The view divides by the ratio, so a side that does not read as a positive
// number leaves the ratio as it was instead of making it 0 or negative.
void CropBarModel::takeRatio() {
  const int w = fieldValue(text(CropField::Width));
  const int h = fieldValue(text(CropField::Height));
  if (w > 0 && h > 0) {
    ratioW_ = w;
    ratioH_ = h;
  }
}

CropField CropBarModel::BeginCrop() {
  active_ = true;
  // Clearing the pending field here keeps a timer left over from an earlier crop from applying
  // stale text.
  pending_.reset();
  if (locked_) {
    takeRatio();
    return CropField::Left;
  }
  return CropField::Width;
}

void CropBarModel::EndCrop() {
  active_ = false;
  pending_.reset();
}

void CropBarModel::SetAspectLock(bool on) {
  locked_ = on;
  if (on) takeRatio();
}

bool CropBarModel::EditText(CropField f, std::string_view text) {
  if (!active_) return false;
  // The text is stored as typed; it is parsed only when ApplyPending runs.
  texts_[index(f)] = std::string(text);
  pending_ = f;
  return true;
}

void CropBarModel::apply(CropField f, int value, const CropSetter& setter) {
  const CropApplyResult r = setter(f, value);
  // The field shows the value the view accepted, which may differ from the value passed in.
  texts_[index(f)] = std::to_string(r.accepted);
  if (r.otherField) texts_[index(*r.otherField)] = std::to_string(r.otherValue);
}

bool CropBarModel::ApplyPending(const CropSetter& setter) {
  if (!active_ || !pending_) return false;
  const CropField f = *pending_;
  pending_.reset();
  apply(f, fieldValue(text(f)), setter);
  return true;
}

bool CropBarModel::ChooseEntry(CropField f, int entry, const CropSetter& setter) {
  if (!active_ || entry < 0 || entry >= kRecentCount) return false;
  // The choice replaces whatever was being typed into the same field.
  if (pending_ == f) pending_.reset();
  const int value = lists_[index(f)][entry];
  texts_[index(f)] = std::to_string(value);
  apply(f, value, setter);
  return true;
}

CropBox CropBarModel::MaximumRect(const PictureGrid& grid) const {
  if (!locked_) return {0, 0, grid.width, grid.height};
  return FitRatio(grid, ratioW_, ratioH_);
}

void CropBarModel::PushRecent(settings::Settings& s) {
  for (int f = 0; f < kCropFieldCount; ++f) {
    settings::ValueList& list = lists_[f];
    const int value = fieldValue(texts_[f]);
    auto found = std::find(list.begin(), list.end(), value);
    // A value not yet in the list takes the last slot. The shift then drops the fifth entry;
    // {10,20,30,40,50} with 30 becomes {30,10,20,40,50}.
    if (found == list.end()) found = list.end() - 1;
    // Close the gap and put the value first.
    std::move_backward(list.begin(), found, found + 1);
    list[0] = value;
    // The text is rewritten from the parsed value, so " 12abc" becomes "12".
    texts_[f] = std::to_string(value);
  }
  s.CropX = lists_[0];
  s.CropY = lists_[1];
  s.CropW = lists_[2];
  s.CropH = lists_[3];
}

}  // namespace fnw::shell
