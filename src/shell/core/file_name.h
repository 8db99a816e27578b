// A path cut into the parts the window shows: folder, name without extension
// and extension.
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

}  // namespace fnw::shell
