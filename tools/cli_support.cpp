/*
 * Shapes the command-line tool's messages for stderr. isWriteMessage decides which of the sink's
 * paths a message names by matching the four writing messages, either whole or by their first
 * line. formatMessage splits a multi-line text into message and detail only when the whole text
 * has no explanation, then joins file, message, explanation and reason on one line.
 */
#include "cli_support.h"

#include "res/string_table.h"

namespace fnw::cli {

namespace {

// Line breaks made for a message box become blanks: a terminal line per message.
std::string oneLine(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR LF pair becomes one blank, not two: "a\r\nb" gives "a b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
  }
  return out;
}

}  // namespace

bool StderrSink::isWriteMessage(std::string_view text) {
  const std::string_view first = text.substr(0, text.find('\n'));
  for (int id : {msg::kAlreadyExists, msg::kOverwriteInput, msg::kCannotCreateFolder,
                 msg::kCannotWrite}) {
    const std::string_view t = stringText(id);
    // Comparing first lines catches a writing message that has the system's reason appended after
    // a newline.
    if (text == t || first == t.substr(0, t.find('\n'))) return true;
  }
  return false;
}

std::string formatMessage(std::string_view file, std::string_view text, std::string_view reason) {
  std::string_view message = text;
  std::string detail(reason);
  std::string_view english = explanationOf(text);
  if (english.empty()) {
    if (const auto br = text.find('\n'); br != std::string_view::npos) {
      message = text.substr(0, br);
      const std::string_view rest = text.substr(br + 1);
      // For "X\nno space" with reason "r", the detail becomes "no space: r".
      detail = detail.empty() ? std::string(rest) : std::string(rest) + ": " + detail;
      english = explanationOf(message);
    }
  }
  std::string line = "fennaway-cli: ";
  if (!file.empty()) line += std::string(file) + ": ";
  line += oneLine(message);
  std::string why(english);
  if (!detail.empty()) why += (why.empty() ? "" : ": ") + oneLine(detail);
  if (!why.empty()) line += " (" + why + ")";
  return line;
}

}  // namespace fnw::cli
