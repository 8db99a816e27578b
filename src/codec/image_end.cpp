#include "codec/image_end.h"

#include <algorithm>

namespace fnw {

namespace {

bool isRestart(uint8_t m) { return m >= 0xD0 && m <= 0xD7; }

// From the first byte of entropy-coded data to the FF of the marker that
// ends it (or `size`).
std::size_t skipEntropyData(const uint8_t* data, std::size_t size, std::size_t pos) {
  while (pos + 1 < size) {
    if (data[pos] == 0xFF) {
      const uint8_t next = data[pos + 1];
      if (next != 0x00 && !isRestart(next)) return pos;
    }
    ++pos;
  }
  return size;
}

}  // namespace

std::size_t imageEnd(const uint8_t* data, std::size_t size) {
  if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 0;
  std::size_t pos = 2;
  while (pos < size) {
    // Stray bytes between segments are passed over, as the reader does.
    while (pos < size && data[pos] != 0xFF) ++pos;
    while (pos < size && data[pos] == 0xFF) ++pos;  // the marker and fill bytes
    if (pos >= size) return 0;
    const uint8_t marker = data[pos++];
    if (marker == 0xD9) return pos;
    if (marker == 0xD8) return 0;
    if (marker == 0x01 || isRestart(marker)) continue;  // no length follows
    if (size - pos < 2) return 0;
    const std::size_t length = (static_cast<std::size_t>(data[pos]) << 8) | data[pos + 1];
    if (length < 2 || size - pos < length) return 0;
    pos += length;
    if (marker == 0xDA) pos = skipEntropyData(data, size, pos);
  }
  return 0;
}

void takeTrailer(std::vector<uint8_t>& buffer, std::vector<uint8_t>& trailer) {
  trailer.clear();
  if (buffer.size() < 2) return;
  const std::size_t fileSize = buffer.size() - 2;  // without the added FF D9
  const std::size_t end = imageEnd(buffer.data(), buffer.size());
  if (end == 0 || end >= fileSize) return;
  const auto first = buffer.begin() + static_cast<std::ptrdiff_t>(end);
  const auto last = buffer.begin() + static_cast<std::ptrdiff_t>(fileSize);
  const bool padding = std::all_of(first, last, [](uint8_t b) { return b == 0x00; }) ||
                       std::all_of(first, last, [](uint8_t b) { return b == 0xFF; });
  if (!padding) trailer.assign(first, last);
  buffer.resize(end);
}

}  // namespace fnw
