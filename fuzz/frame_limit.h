// Legal but enormous frame headers (65,500 x 65,500 is a valid frame) make
// the reader allocate and walk everything the picture needs, which is right
// for the program and useless for fuzzing: such inputs only make a run slow or
// out of memory. The targets skip inputs in which anything that looks like a
// frame header declares more than their limit; the code under test is
// unchanged. Frames above the reader's own 65,500 limit are still fed, since
// they are refused before any allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/jpeg_frame.h"

namespace fnw::fuzz {

// True when some FF C0 / C1 / C2 in the data is followed by dimensions that
// the reader would accept and whose width x height (times the component
// count, when `perComponent`) exceeds `limit`. Looks at every position, not
// only at real segment starts: skipping a few extra inputs is harmless,
// missing a real frame header is not.
inline bool declaresFrameAbove(const uint8_t* data, std::size_t size, uint64_t limit,
                               bool perComponent) {
  for (std::size_t i = 0; i + 9 <= size; ++i) {
    if (data[i] != 0xFF || data[i + 1] < 0xC0 || data[i + 1] > 0xC2) continue;
    const uint64_t height = (data[i + 5] << 8) | data[i + 6];
    const uint64_t width = (data[i + 7] << 8) | data[i + 8];
    if (width > kMaxDimension || height > kMaxDimension) continue;
    uint64_t samples = width * height;
    if (perComponent) {
      // A missing count byte is read as the most a header can declare.
      const uint64_t components = i + 9 < size ? data[i + 9] : 255;
      samples *= components == 0 ? 1 : components;
    }
    if (samples > limit) return true;
  }
  return false;
}

}  // namespace fnw::fuzz
