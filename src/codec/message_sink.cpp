#include "codec/message_sink.h"

#include <string>

#include "res/string_table.h"

namespace fnw {

void MessageSink::report(int stringId) {
  if (mode_ == Silent) return;
  std::string_view text = stringText(stringId);
  if (text.empty()) {
    // An id missing from the table is a programming error; still say something
    // rather than show an empty box.
    std::string fallback = "#";
    fallback += std::to_string(stringId);
    deliver(fallback);
    return;
  }
  deliver(text);
}

void MessageSink::report(std::string_view text) {
  if (mode_ == Silent) return;
  deliver(text);
}

void MessageSink::report(std::string_view text, std::string_view reason) {
  if (mode_ == Silent) return;
  deliverWithReason(text, reason);
}

}  // namespace fnw
