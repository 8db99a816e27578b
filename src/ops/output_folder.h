// Output folders of split pieces and batch runs: made on demand with their
// parents, and tried for writing before any file goes there.
#pragma once

#include <string>

namespace fnw {

// Makes `folder` with every missing parent when it does not exist, then
// checks that a file can be created in it. Returns 0 when it is usable, else
// the id of the message to show: 265 when it cannot be made (or the name is
// taken by a file), 266 when nothing can be written into it.
int prepareOutputFolder(const std::string& folder);

}  // namespace fnw
