#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/memory.h"

namespace fnw::platform {
namespace {

// Only whole pages inside the range may lose their bytes: everything before
// and after the range, and the partial pages at its ends, keep theirs.
TEST(DiscardPages, LeavesEverythingOutsideTheWholePagesAlone) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<uint8_t> buffer(64 * page);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i % 251 + 1);
  const std::vector<uint8_t> before = buffer;

  const std::size_t from = 3 * page + 17, to = 40 * page + 5;
  discardPages(buffer.data() + from, to - from);
  const auto base = reinterpret_cast<std::uintptr_t>(buffer.data());
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    const std::uintptr_t a = base + i;
    const bool inWholePage = a >= (base + from + page - 1) / page * page && a < (base + to) / page * page;
    if (!inWholePage) {
      ASSERT_EQ(buffer[i], before[i]) << i;
    }
  }
  // Smaller than a page, empty, null: nothing happens.
  std::vector<uint8_t> small(page / 2, 7);
  discardPages(small.data(), small.size());
  discardPages(nullptr, 100);
  discardPages(small.data(), 0);
  EXPECT_EQ(small, std::vector<uint8_t>(page / 2, 7));
}

}  // namespace
}  // namespace fnw::platform
