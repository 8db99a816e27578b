#include "ops/output_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "res/string_table.h"

namespace fnw {

namespace fs = std::filesystem;

namespace {

// A name no other probe uses at the same time, also across threads and
// processes writing into the same folder.
std::string probeName() {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return ".fnw-write-probe-" + std::to_string(now) + "-" + std::to_string(counter++);
}

}  // namespace

int prepareOutputFolder(const std::string& folder) {
  std::error_code ec;
  const fs::path dir(folder);
  if (!fs::is_directory(dir, ec)) {
    ec.clear();
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) return msg::kCannotCreateFolder;
  }
  // The permission bits do not tell the whole story (read-only mounts, ACLs),
  // so try what the writes will do: create a file and remove it again.
  const fs::path probe = dir / probeName();
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    if (!out) return msg::kCannotWrite;
  }
  fs::remove(probe, ec);
  return 0;
}

}  // namespace fnw
