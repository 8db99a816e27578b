// The JPEG files of one folder, as the thumbnail list shows them.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace fnw::browse {

struct ScanResult {
  // File names without folder, as the file system gives their bytes (any
  // encoding), in list order.
  std::vector<std::string> names;
  // The stop request was seen: the list is empty.
  bool stopped = false;
};

// Lists the entries of `folder` that are not folders and whose text after the
// last '.' is "jpg", "jpeg" or "jpe" in any case. With `sorting` the names are
// ordered by their text without regard to case (ties by their bytes);
// without it they keep the order in which the file system gives them. A
// folder that cannot be read gives an empty list; `stop` is checked between
// entries.
ScanResult scanFolder(const std::string& folder, bool sorting, const std::atomic<bool>& stop);

}  // namespace fnw::browse
