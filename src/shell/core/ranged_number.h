// A number typed into a dialog's field, checked against the field's range
// before the dialog takes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fnw::shell {

// The value, or nothing with `message` telling the user what the field
// takes. Blanks around the number are allowed; anything else refuses it.
struct RangedNumber {
  std::optional<int> value;
  std::string message;
};
RangedNumber parseRangedNumber(std::string_view text, int low, int high);

}  // namespace fnw::shell
