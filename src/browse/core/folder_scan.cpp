#include "browse/core/folder_scan.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "browse/core/names.h"
#include "shell/core/file_name.h"

namespace fnw::browse {

ScanResult scanFolder(const std::string& folder, bool sorting, const std::atomic<bool>& stop) {
  namespace fs = std::filesystem;
  ScanResult result;
  const auto stopped = [&] {
    if (!stop.load(std::memory_order_relaxed)) return false;
    result.names.clear();
    result.stopped = true;
    return true;
  };
  std::error_code ec;
  fs::directory_iterator it(fs::path(folder), fs::directory_options::skip_permission_denied, ec);
  if (ec) return result;
  try {
    for (const fs::directory_iterator end; it != end;) {
      if (stopped()) return result;
      // A link to a folder is a folder; a link to a file, or one pointing
      // nowhere, is listed like a file (a broken one shows only its name).
      std::error_code typeError;
      if (!it->is_directory(typeError)) {
        std::string name = it->path().filename().native();
        if (shell::isJpegName(name)) result.names.push_back(std::move(name));
      }
      it.increment(ec);
      if (ec) break;  // the folder went away while it was read: keep what was found
    }
  } catch (const std::bad_alloc&) {
    // Out of memory for the names: the list holds what was gathered.
  }
  if (stopped()) return result;
  if (sorting) std::sort(result.names.begin(), result.names.end(), nameLess);
  return result;
}

}  // namespace fnw::browse
