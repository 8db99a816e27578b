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
// Legal but enormous headers (65,500 x 65,500 is a valid frame) make the
// reader allocate the bitmap and block arrays the picture needs, which is
// right for the program and useless for fuzzing: such inputs would only make
// the fuzzer run out of memory or time. So inputs in which anything that
// looks like a frame header declares more than kMaxFuzzPixels are skipped
// here, in the target; the reader itself is unchanged. Frames above the
// reader's own 65,500 limit are still fed, since they are refused before any
// allocation.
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

namespace {

constexpr uint64_t kMaxFuzzPixels = 4u << 20;

// True when some FF C0 / C1 / C2 in the data is followed by dimensions that
// the reader would accept and that exceed the fuzzing limit. Looks at every
// position, not only at real segment starts: skipping a few extra inputs is
// harmless, missing a real frame header is not.
bool declaresHugeFrame(const uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i + 9 <= size; ++i) {
    if (data[i] != 0xFF || data[i + 1] < 0xC0 || data[i + 1] > 0xC2) continue;
    const uint64_t height = (data[i + 5] << 8) | data[i + 6];
    const uint64_t width = (data[i + 7] << 8) | data[i + 8];
    if (width <= fnw::kMaxDimension && height <= fnw::kMaxDimension &&
        width * height > kMaxFuzzPixels)
      return true;
  }
  return false;
}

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
  if (declaresHugeFrame(stream.data(), stream.size())) return 0;
  switch (road) {
    case 0: decodeForDisplay(stream); break;
    case 1: decodeThumbnail(stream, true, true); break;
    case 2: decodeThumbnail(stream, false, false); break;
    case 3: readCoefficients(stream); break;
  }
  return 0;
}
