/*
 * Allocates a zero-filled, row-padded pixel buffer, failing cleanly when the platform cannot
 * commit its size.
 */
#include "codec/pixel_image.h"

#include <new>

#include "platform/memory.h"

namespace fnw {

bool PixelImage::allocate(int w, int h) {
  // Cleared first, so any failure leaves an empty 0x0 image rather than stale dimensions.
  width = 0;
  height = 0;
  bytes.clear();
  if (w <= 0 || h <= 0) return false;
  // Example: w=3 gives stride 12 (9 bytes padded to 4), so h=2 needs 24 bytes.
  const std::size_t size = strideFor(w) * static_cast<std::size_t>(h);
  if (!platform::canCommit(size)) return false;
  try {
    bytes.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  width = w;
  height = h;
  return true;
}

}  // namespace fnw
