/*
 * Finds the folder of the running program through the /proc/self/exe link, and the current folder.
 * Each gives an empty string on error instead of throwing.
 */
#include "platform/program_path.h"

#include <filesystem>
#include <system_error>

namespace fnw::platform {

std::string programFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  std::string path = exe.string();
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  // The trailing '/' is kept, so a file name can be appended directly.
  return path.substr(0, slash + 1);
}

std::string currentFolder() {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : cwd.string();
}

}  // namespace fnw::platform
