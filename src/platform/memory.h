// Memory as the system can actually give it: asking before a large block is
// committed, and giving pages back before their buffer is freed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fnw::platform {

// Whether a block of `bytes` can be backed by memory now. The system here
// grants allocations far beyond what it has and kills the program later,
// when their pages are first written; a tiny damaged file that names a
// 65,500 x 65,500 frame would do exactly that. Large blocks (64 MiB and more)
// are therefore checked against the memory available to this program: free
// and reclaimable memory plus free swap, and the headroom left under the
// control group's limit when there is one. Smaller blocks, and systems that
// tell nothing, always pass. Allocation failure stays the caller's usual
// out-of-memory road.
bool canCommit(std::size_t bytes);

inline constexpr std::size_t kCommitCheckFrom = std::size_t{64} << 20;

// Bytes available according to the text of /proc/meminfo (MemAvailable plus
// SwapFree); nothing when MemAvailable is missing or unreadable.
std::optional<uint64_t> availableFromMeminfo(std::string_view text);

// Bytes left under a control group's limit, from the texts of its limit and
// usage files (memory.max and memory.current, or memory.limit_in_bytes and
// memory.usage_in_bytes); nothing when there is no limit ("max") or the texts
// are not numbers.
std::optional<uint64_t> cgroupHeadroom(std::string_view max, std::string_view current);

// Tests stand in for the system's figure (nothing: ask the system again).
void setAvailableMemoryForTesting(std::optional<uint64_t> bytes);

// The whole pages inside [begin, begin + length) go back to the system; the
// buffer stays allocated and its other bytes keep their values, but the bytes
// of those pages must never be read again (they may read as zero). For a
// large buffer that is consumed from the front and dropped afterwards, so
// that it does not add its full size to a peak that comes later. Does
// nothing where the system cannot do it.
void discardPages(const void* begin, std::size_t length);

}  // namespace fnw::platform
