/*
 * Splits a path at its last '/' and then the file part at its last '.', and matches extensions
 * case-insensitively through equalNoCase.
 */
#include "shell/core/file_name.h"

#include "settings/profile_text.h"

namespace fnw::shell {

FileNameParts splitFileName(std::string_view path) {
  FileNameParts parts;
  std::string_view file = path;
  if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) {
    parts.folder = std::string(path.substr(0, slash));
    file = path.substr(slash + 1);
  }
  // The dot is searched only after the last slash: "a.b/c" gives name "c" with no extension, and
  // ".jpg" gives an empty name and "jpg".
  const std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) {
    parts.name = std::string(file);
  } else {
    parts.name = std::string(file.substr(0, dot));
    parts.extension = std::string(file.substr(dot + 1));
  }
  return parts;
}

bool isJpegExtension(std::string_view extension) {
  using settings::equalNoCase;
  return equalNoCase(extension, "jpg") || equalNoCase(extension, "jpeg") ||
         equalNoCase(extension, "jpe");
}

}  // namespace fnw::shell
