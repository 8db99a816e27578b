// Any byte sequence through the reader, as a file opened from disk would reach
// it: the bytes followed by FF D9. The first input byte picks the road:
//   0  display decode (stream traits recorded, messages collected)
//   1  thumbnail, turned upright by the Exif orientation, row skipping on
//   2  thumbnail, no rotation, row skipping off
//   3  coefficient reading, as a save pass does it
// Pictures wider or taller than 672 pixels take the DC-only thumbnail road, so
// the seeds include one. Every road must end in a result or a reader code;
// successes are checked for the shape their callers rely on.
//
// Inputs declaring frames of more than kMaxFuzzPixels are skipped (see
// frame_limit.h).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/coefficient_reader.h"
#include "codec/decode_stream.h"
#include "codec/jpeg_frame.h"
#include "codec/message_sink.h"
#include "codec/open_picture.h"
#include "codec/reader_context.h"
#include "frame_limit.h"

namespace {

constexpr uint64_t kMaxFuzzPixels = 4u << 20;

void decodeForDisplay(const std::vector<uint8_t>& stream) {
  fnw::CollectingSink sink;
  fnw::ReaderContext ctx(stream.data(), stream.size(), sink);
  fnw::DecodeOutput out;
  const bool ok = fnw::decodeStream(ctx, true, nullptr, out);
  ctx.reportError();
  if (!out.traitsRecorded) std::abort();
  if (ok) {
    if (out.bitmap.width != out.width || out.bitmap.height != out.height ||
        out.bitmap.bytes.size() != out.bitmap.stride() * static_cast<std::size_t>(out.height))
      std::abort();
  } else if (!out.bitmap.empty()) {
    std::abort();
  }
}

void decodeThumbnail(const std::vector<uint8_t>& stream, bool autoRotate, bool rowSkipping) {
  fnw::ThumbnailOptions options;
  options.autoRotate = autoRotate;
  options.useRowSkipping = rowSkipping;
  fnw::ThumbnailInfo info;
  const bool ok = fnw::thumbnailFromStream(stream.data(), stream.size(), options, info);
  if (ok) {
    if (info.bitmap.width < 1 || info.bitmap.width > fnw::kThumbnailSize || info.bitmap.height < 1 ||
        info.bitmap.height > fnw::kThumbnailSize)
      std::abort();
  } else if (!info.bitmap.empty()) {
    std::abort();
  }
}

void readCoefficients(const std::vector<uint8_t>& stream) {
  fnw::SilentSink sink;
  fnw::CoefficientImage image;
  const bool ok = fnw::readCoefficients(stream.data(), stream.size(), sink, image);
  if (ok != !image.planes.empty()) std::abort();
  if (ok && image.planes.size() != image.frame.components.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int road = data[0] & 3;
  std::vector<uint8_t> stream(data + 1, data + size);
  stream.push_back(0xFF);
  stream.push_back(0xD9);
  if (fnw::fuzz::declaresFrameAbove(stream.data(), stream.size(), kMaxFuzzPixels, false))
    return 0;
  switch (road) {
    case 0: decodeForDisplay(stream); break;
    case 1: decodeThumbnail(stream, true, true); break;
    case 2: decodeThumbnail(stream, false, false); break;
    case 3: readCoefficients(stream); break;
  }
  return 0;
}
