#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace fnw::platform {

void discardPages(const void* begin, std::size_t length) {
  const long page = sysconf(_SC_PAGESIZE);
  if (begin == nullptr || length == 0 || page <= 0) return;
  const auto p = static_cast<std::uintptr_t>(page);
  const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(begin) + p - 1) / p * p;
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(begin) + length) / p * p;
  if (end <= start) return;
  // A failure leaves the pages where they were: harmless.
  madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

}  // namespace fnw::platform
