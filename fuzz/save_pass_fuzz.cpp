// Any byte sequence as a document's stream, run through a whole in-memory
// pass: decode, transcode with options taken from the first byte, metadata
// carry-over (Exif rewrite included), write to memory. The pass must succeed
// or fail with a code, and a success must leave a stream from SOI to EOI.
//
// A pass does several walks over every block (counting, coding, each
// progressive scan), and under the sanitizers a picture of a few megapixels
// takes seconds, so inputs declaring more than kMaxFuzzSamples (width x
// height x components) are skipped (see frame_limit.h).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "codec/message_sink.h"
#include "codec/open_image.h"
#include "codec/save_request.h"
#include "frame_limit.h"
#include "ops/transform_dispatch.h"

namespace {
constexpr uint64_t kMaxFuzzSamples = 1u << 20;
fnw::platform::LocalTime fixedClock() { return {2020, 1, 2, 3, 4, 5}; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const uint8_t options = data[0];
  fnw::OpenImage image;
  image.jpegBuffer.assign(data + 1, data + size);
  image.jpegBuffer.push_back(0xFF);
  image.jpegBuffer.push_back(0xD9);
  if (fnw::fuzz::declaresFrameAbove(image.jpegBuffer.data(), image.jpegBuffer.size(),
                                    kMaxFuzzSamples, true))
    return 0;

  fnw::SaveRequest request;
  request.image = &image;
  request.op = fnw::EditOp::None;
  request.optimise = options & 1;
  request.progressive = options & 2;
  request.restartPerRow = options & 4;
  request.successive = options & 8;
  request.keepExif = options & 16;
  request.keepComment = options & 32;
  request.keepOther = options & 64;
  request.resetOrientation = options & 128;
  request.factsFromStream = true;
  request.clock = &fixedClock;

  fnw::SilentSink sink;
  int code = 0;
  const bool ok = fnw::runSavePass(request, sink, &code);
  if (ok != (code == 0)) std::abort();
  if (ok) {
    const auto& s = image.jpegBuffer;
    if (s.size() < 4 || s[0] != 0xFF || s[1] != 0xD8 || s[s.size() - 2] != 0xFF ||
        s[s.size() - 1] != 0xD9)
      std::abort();
  }
  return 0;
}
