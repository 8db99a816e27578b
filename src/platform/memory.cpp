/*
 * Works out how much memory this process can still get, so that canCommit can refuse a large block
 * the system would grant but later fail to back. The figure is MemAvailable plus SwapFree from
 * /proc/meminfo, lowered to the headroom under the process's control group limit when one is
 * found. A value set with setAvailableMemoryForTesting replaces both figures. discardPages hands
 * whole pages of a buffer back with madvise while the buffer stays allocated.
 */
#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace fnw::platform {
namespace {

// -1: no stand-in, ask the system.
std::atomic<int64_t> testAvailable{-1};

// Skips leading spaces and tabs, then reads a decimal number. Text after the digits, such as " kB"
// or a newline, is ignored; text that starts with no digit, such as "max", gives nothing.
std::optional<uint64_t> parseNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// The value of "Name:   1234 kB" in /proc/meminfo, in bytes.
std::optional<uint64_t> meminfoField(std::string_view text, std::string_view name) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // A line counts only when it starts with the exact name followed at once by ':', so a longer
    // field name that shares the prefix is skipped.
    if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
        line[name.size()] != ':')
      continue;
    const auto kb = parseNumber(line.substr(name.size() + 1));
    // Kilobytes become bytes, so "MemAvailable:   1234 kB" gives 1263616. A count that would
    // overflow when multiplied by 1024 gives nothing rather than a wrapped figure.
    if (!kb || *kb > UINT64_MAX / 1024) return std::nullopt;
    return *kb * 1024;
  }
  return std::nullopt;
}

std::string readSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives an empty string, which callers take as no figure.
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The memory limit of this process's control group and what the group
// uses, as the files that tell them: cgroup v2 ("0::/path" in
// /proc/self/cgroup) or the v1 memory controller ("N:memory:/path"). Inside
// a container the group's own folder may not be visible; the mount's top
// folder then stands for it.
std::optional<uint64_t> cgroupAvailable() {
  const std::string text = readSmallFile("/proc/self/cgroup");
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    std::string root, limitName, usageName;
    std::string_view path;
    if (line.substr(0, 3) == "0::") {
      root = "/sys/fs/cgroup";
      limitName = "/memory.max";
      usageName = "/memory.current";
      path = line.substr(3);
    } else if (const std::size_t tag = line.find(":memory:"); tag != std::string_view::npos) {
      root = "/sys/fs/cgroup/memory";
      limitName = "/memory.limit_in_bytes";
      usageName = "/memory.usage_in_bytes";
      // 8 is the length of ":memory:"; what follows is the group's path.
      path = line.substr(tag + 8);
    } else {
      continue;
    }
    // The group's own folder is tried first, then the mount's top folder. The first readable limit
    // file decides the answer, even when it gives nothing, and later lines are not looked at.
    for (const std::string& dir : {root + std::string(path), root}) {
      const std::string limit = readSmallFile(dir + limitName);
      if (limit.empty()) continue;
      return cgroupHeadroom(limit, readSmallFile(dir + usageName));
    }
  }
  return std::nullopt;
}

std::optional<uint64_t> systemAvailable() {
  std::optional<uint64_t> available = availableFromMeminfo(readSmallFile("/proc/meminfo"));
  if (const auto headroom = cgroupAvailable())
    available = available ? std::min(*available, *headroom) : *headroom;
  return available;
}

}  // namespace

std::optional<uint64_t> availableFromMeminfo(std::string_view text) {
  const auto available = meminfoField(text, "MemAvailable");
  if (!available) return std::nullopt;
  const uint64_t swap = meminfoField(text, "SwapFree").value_or(0);
  // Swap is clamped so the sum stops at UINT64_MAX instead of wrapping.
  return *available + std::min(swap, UINT64_MAX - *available);
}

std::optional<uint64_t> cgroupHeadroom(std::string_view max, std::string_view current) {
  const auto limit = parseNumber(max);  // "max" is no number: no limit
  const auto used = parseNumber(current);
  if (!limit || !used) return std::nullopt;
  // Usage above the limit gives 0 rather than a wrapped difference: a limit of 100 and usage of
  // 150 give 0.
  return *limit > *used ? *limit - *used : 0;
}

void setAvailableMemoryForTesting(std::optional<uint64_t> bytes) {
  // Stored as int64_t so that -1 can mean no test value; larger figures are clamped to INT64_MAX.
  testAvailable.store(bytes ? static_cast<int64_t>(std::min<uint64_t>(*bytes, INT64_MAX)) : -1);
}

bool canCommit(std::size_t bytes) {
  // Blocks below kCommitCheckFrom pass without reading any /proc file.
  if (bytes < kCommitCheckFrom) return true;
  const int64_t stand = testAvailable.load();
  const std::optional<uint64_t> available =
      stand >= 0 ? std::optional<uint64_t>(static_cast<uint64_t>(stand)) : systemAvailable();
  // When no figure can be found at all, the block passes.
  return !available || bytes <= *available;
}

void discardPages(const void* begin, std::size_t length) {
  const long page = sysconf(_SC_PAGESIZE);
  if (begin == nullptr || length == 0 || page <= 0) return;
  const auto p = static_cast<std::uintptr_t>(page);
  // start rounds begin up to a page boundary and end rounds begin + length down. With 4096-byte
  // pages, begin 5000 and length 10000 give start 8192 and end 12288, so only that one page is
  // dropped and the partial pages at either end keep their bytes.
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(begin) + p - 1) / p * p;
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(begin) + length) / p * p;
  // A range that holds no whole page gives end <= start, and nothing is done.
  if (end <= start) return;
  // A failure leaves the pages where they were: harmless.
  madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

}  // namespace fnw::platform
