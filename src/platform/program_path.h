// Where the running program lives.
#pragma once

#include <string>

namespace fnw::platform {

// Folder of the running program file, ending with '/', or an empty string
// when the program's path cannot be found out.
std::string programFolder();

// The process's current folder, or an empty string when it cannot be read.
std::string currentFolder();

}  // namespace fnw::platform
