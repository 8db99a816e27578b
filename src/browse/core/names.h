// File and folder names as the browsing windows order and join them. Names
// are bytes in no known encoding, so only ASCII letters fold.
#pragma once

#include <string>

namespace fnw::browse {

// Order by text without regard to case; names that differ in case alone
// keep a fixed order by their bytes, the same from one reading to the next.
bool nameLess(const std::string& a, const std::string& b);

// folder + "/" + name, without doubling the slash of "/".
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace fnw::browse
