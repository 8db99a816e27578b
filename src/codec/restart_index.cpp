#include "codec/restart_index.h"

#include <cstring>

namespace fnw {

std::vector<std::size_t> restartOffsets(const ReaderContext& ctx, int first, long long intervals) {
  std::vector<std::size_t> offsets;
  if (intervals < 2) return offsets;
  // No more markers than bytes: a frame that claims millions of intervals in
  // a short file fails the search below long before this matters.
  if (static_cast<unsigned long long>(intervals - 1) > ctx.end) return offsets;
  offsets.reserve(static_cast<std::size_t>(intervals - 1));
  const uint8_t* data = ctx.data;
  const std::size_t end = ctx.end;
  std::size_t pos = ctx.pos;
  int expected = first & 7;
  while (static_cast<long long>(offsets.size()) < intervals - 1) {
    if (pos >= end) return {};
    const void* ff = std::memchr(data + pos, 0xFF, end - pos);
    if (ff == nullptr) return {};
    pos = static_cast<std::size_t>(static_cast<const uint8_t*>(ff) - data);
    while (pos < end && data[pos] == 0xFF) ++pos;
    if (pos >= end) return {};
    const int code = data[pos++];
    if (code == 0x00) continue;  // a stuffed FF in the data
    if (code != 0xD0 + expected) return {};
    offsets.push_back(pos);
    expected = (expected + 1) & 7;
  }
  return offsets;
}

}  // namespace fnw
