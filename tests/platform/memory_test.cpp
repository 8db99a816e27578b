#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <optional>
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

TEST(AvailableMemory, ReadsMeminfoAndControlGroupFigures) {
  const char* meminfo =
      "MemTotal:       24000000 kB\n"
      "MemFree:         1000000 kB\n"
      "MemAvailable:    8000000 kB\n"
      "SwapTotal:       2000000 kB\n"
      "SwapFree:        1500000 kB\n";
  EXPECT_EQ(availableFromMeminfo(meminfo), uint64_t{9500000} * 1024);
  // No swap line: the available memory alone. No MemAvailable (or a line
  // that only starts like it): nothing is known.
  EXPECT_EQ(availableFromMeminfo("MemAvailable: 100 kB\n"), uint64_t{100} * 1024);
  EXPECT_EQ(availableFromMeminfo("MemAvailableX: 100 kB\nMemFree: 5 kB\n"), std::nullopt);
  EXPECT_EQ(availableFromMeminfo("MemAvailable: lots\n"), std::nullopt);
  EXPECT_EQ(availableFromMeminfo(""), std::nullopt);

  EXPECT_EQ(cgroupHeadroom("1000000\n", "400000\n"), uint64_t{600000});
  EXPECT_EQ(cgroupHeadroom("1000000", "1200000"), uint64_t{0});  // over the limit already
  EXPECT_EQ(cgroupHeadroom("max\n", "400000\n"), std::nullopt);
  EXPECT_EQ(cgroupHeadroom("", ""), std::nullopt);
}

TEST(AvailableMemory, OnlyLargeBlocksAreCheckedAgainstIt) {
  setAvailableMemoryForTesting(kCommitCheckFrom * 2);
  EXPECT_TRUE(canCommit(kCommitCheckFrom - 1));
  EXPECT_TRUE(canCommit(kCommitCheckFrom * 2));
  EXPECT_FALSE(canCommit(kCommitCheckFrom * 2 + 1));
  setAvailableMemoryForTesting(0);
  EXPECT_TRUE(canCommit(kCommitCheckFrom - 1));  // small blocks never ask
  EXPECT_FALSE(canCommit(kCommitCheckFrom));
  setAvailableMemoryForTesting(std::nullopt);
  // The system's own figure: this machine can give 64 MiB, not an exabyte.
  EXPECT_TRUE(canCommit(kCommitCheckFrom));
  EXPECT_FALSE(canCommit(std::size_t{1} << 60));
}

}  // namespace
}  // namespace fnw::platform
