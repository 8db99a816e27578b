#include "shell/core/window_title.h"

#include <initializer_list>

#include "res/string_table.h"
#include "shell/core/file_name.h"

namespace fnw::shell {

namespace {

// Fills the %s and %d of `format` in order with `args`, already as text; the
// title's format comes from the string table, so it is not handed to printf.
std::string fillIn(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() &&
        (format[i + 1] == 's' || format[i + 1] == 'd') && arg != args.end()) {
      out.append(*arg++);
      ++i;
    } else {
      out.push_back(format[i]);
    }
  }
  return out;
}

}  // namespace

std::string streamLetters(const StreamTraits& traits) {
  std::string letters;
  if (traits.progressive) letters += 'P';
  if (traits.nonStandardTables) letters += 'O';
  if (traits.restartInterval > 0) letters += 'R';
  return letters;
}

std::string windowTitle(std::string_view name, std::string_view extension,
                        const OpenImage& image) {
  const std::string w = std::to_string(image.width), h = std::to_string(image.height);
  const std::string mw = std::to_string(image.mcu.mcuWidth);
  const std::string mh = std::to_string(image.mcu.mcuHeight);
  return fillIn(stringText(msg::kTitle), {name, extension, w, h, colourTypeName(image.colourType),
                                          mw, mh, streamLetters(image.traits)});
}

std::string windowTitle(std::string_view path, const OpenImage& image) {
  if (path.empty()) return std::string(kBareTitle);
  const FileNameParts parts = splitFileName(path);
  return windowTitle(parts.name, parts.extension, image);
}

}  // namespace fnw::shell
