// A path cut into the parts the window shows: folder, name without extension
// and extension; and the extensions of the files the editor opens.
#pragma once

#include <string>
#include <string_view>

namespace fnw::shell {

struct FileNameParts {
  std::string folder;     // up to the last '/', without it; empty when none
  std::string name;       // the file name without its extension
  std::string extension;  // after the file name's last '.', without it
};

FileNameParts splitFileName(std::string_view path);

// Whether an extension (without its dot) is one of a JPEG file: "jpg",
// "jpeg" or "jpe", in any case.
bool isJpegExtension(std::string_view extension);

// Whether a path names a JPEG file by its extension.
inline bool isJpegName(std::string_view path) { return isJpegExtension(splitFileName(path).extension); }

}  // namespace fnw::shell
