#include "browse/core/caption_text.h"

#include <cstddef>

namespace fnw::browse {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

// Length of the UTF-8 sequence starting at `i` (1 for a stray byte, so any
// byte string walks forward).
std::size_t charLength(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + n > s.size()) n = 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// The longest prefix of `s` (whole characters, at least one) whose width
// fits.
std::size_t fittingPrefix(std::string_view s, int width, const TextWidth& measure) {
  std::size_t fit = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t next = i + charLength(s, i);
    if (fit > 0 && measure(s.substr(0, next)) > width) break;
    fit = next;
    i = next;
  }
  return fit;
}

// One line taken from the front of `rest`: whole words where they fit.
std::size_t lineLength(std::string_view rest, int width, const TextWidth& measure) {
  if (measure(rest) <= width) return rest.size();
  const std::size_t fit = fittingPrefix(rest, width, measure);
  // Break after the last blank inside what fits, if any.
  const std::size_t blank = rest.substr(0, fit + (fit < rest.size() && rest[fit] == ' ' ? 1 : 0)).rfind(' ');
  if (blank != std::string_view::npos && blank > 0) return blank + 1;
  return fit;
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string captionName(std::string_view fileName, bool showExtension) {
  if (!showExtension) {
    if (const std::size_t dot = fileName.rfind('.'); dot != std::string_view::npos) fileName = fileName.substr(0, dot);
  }
  return std::string(fileName);
}

std::vector<std::string> captionLines(std::string_view text, int width, int maxLines, const TextWidth& measure) {
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty() && static_cast<int>(lines.size()) < maxLines) {
    const bool last = static_cast<int>(lines.size()) + 1 == maxLines;
    const std::size_t n = lineLength(rest, width, measure);
    if (last && n < rest.size()) {
      // The rest does not fit: as much as fits before the ellipsis.
      std::string_view line = rest;
      std::size_t keep = fittingPrefix(line, width - measure(kEllipsis), measure);
      if (measure(kEllipsis) > width) keep = 0;
      lines.push_back(std::string(trimBlanks(line.substr(0, keep))) + std::string(kEllipsis));
      return lines;
    }
    lines.emplace_back(trimBlanks(rest.substr(0, n)));
    rest.remove_prefix(n);
  }
  return lines;
}

}  // namespace fnw::browse
