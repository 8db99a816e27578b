// The caption under a thumbnail: the file name, without its extension unless
// ShowExtension is set, centred, broken into the lines its box holds, with
// an ellipsis where the name goes on beyond the last line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fnw::browse {

// The name shown: cut at the last '.' unless `showExtension`.
std::string captionName(std::string_view fileName, bool showExtension);

// Width of a UTF-8 text in pixels, as the caption font draws it.
using TextWidth = std::function<int(std::string_view)>;

// Breaks UTF-8 `text` into at most `maxLines` lines of at most `width`
// pixels: at blanks where possible, between characters where a word alone is
// too wide (names without blanks, Japanese names). When text is left over,
// the last line ends in "…" and is shortened until it fits.
std::vector<std::string> captionLines(std::string_view text, int width, int maxLines, const TextWidth& measure);

}  // namespace fnw::browse
