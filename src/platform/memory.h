// Giving memory back to the system before its buffer is freed.
#pragma once

#include <cstddef>

namespace fnw::platform {

// The whole pages inside [begin, begin + length) go back to the system; the
// buffer stays allocated and its other bytes keep their values, but the bytes
// of those pages must never be read again (they may read as zero). For a
// large buffer that is consumed from the front and dropped afterwards, so
// that it does not add its full size to a peak that comes later. Does
// nothing where the system cannot do it.
void discardPages(const void* begin, std::size_t length);

}  // namespace fnw::platform
