#include "browse/core/folder_scan.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "shell/core/file_name.h"

namespace fnw::browse {
namespace {

unsigned char asciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Names are bytes in no known encoding, so only ASCII letters fold; the
// byte order decides between names that differ in case alone, which keeps
// the order the same from one scan to the next.
bool listsBefore(const std::string& a, const std::string& b) {
  const auto lessFolded = [](char x, char y) {
    return asciiLower(static_cast<unsigned char>(x)) < asciiLower(static_cast<unsigned char>(y));
  };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lessFolded)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), lessFolded)) return false;
  const auto lessBytes = [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lessBytes);
}

}  // namespace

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
  if (sorting) std::sort(result.names.begin(), result.names.end(), listsBefore);
  return result;
}

}  // namespace fnw::browse
