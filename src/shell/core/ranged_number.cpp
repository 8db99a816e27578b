/*
 * Parses a dialog field's integer within a closed range, giving either the value or a message
 * naming that range.
 */
#include "shell/core/ranged_number.h"

#include <charconv>
#include <cstdio>

namespace fnw::shell {

RangedNumber parseRangedNumber(std::string_view text, int low, int high) {
  RangedNumber result;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Only spaces are trimmed, and one leading plus sign is dropped because from_chars refuses it.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole trimmed text must be read and lie in range: " 12" passes for 1..255, while "12a",
  // "0", "" and an overflowing number all get the range message.
  const bool whole = !text.empty() && end == text.data() + text.size();
  if (ec == std::errc() && whole && value >= low && value <= high) {
    result.value = value;
    return result;
  }
  char message[128];
  std::snprintf(message, sizeof message, "%d から %d までの整数を入力して下さい。", low, high);
  result.message = message;
  return result;
}

}  // namespace fnw::shell
