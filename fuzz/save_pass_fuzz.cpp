// Any byte sequence as a document's stream, run through whole in-memory
// passes: decode, the edit taken from the second byte (an orientation and
// colour flags), transcode with options taken from the first byte, metadata
// carry-over (Exif rewrite included), write to memory. Every pass must
// succeed or fail with a code, and a success must leave a stream from SOI to
// EOI.
//
// First byte, save options: bit 0 optimise, 1 progressive, 2 restart markers,
// 3 successive approximation, 4-6 keep Exif, comment, other markers, 7 reset
// orientation. Second byte, the edit: bits 0-2 the orientation (none, rotate
// 90, 180, 270, mirror h, mirror v, transpose, transverse), bit 4 invert,
// bit 5 grey, bit 6 tint; bit 7 then runs the brightness bar on the result
// (begin, shift, cancel), whose cancel must give back the stream of the
// begin bit for bit.
//
// A pass does several walks over every block (counting, coding, each
// progressive scan), and under the sanitizers a picture of a few megapixels
// takes seconds, so inputs declaring more than kMaxFuzzSamples (width x
// height x components) are skipped (see frame_limit.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codec/message_sink.h"
#include "codec/open_image.h"
#include "codec/save_request.h"
#include "frame_limit.h"
#include "ops/colour_ops.h"
#include "ops/transform_dispatch.h"

namespace {

constexpr uint64_t kMaxFuzzSamples = 1u << 20;

constexpr std::array<fnw::EditOp, 8> kOrientations = {
    fnw::EditOp::None,      fnw::EditOp::Rotate90,         fnw::EditOp::Rotate180,
    fnw::EditOp::Rotate270, fnw::EditOp::MirrorHorizontal, fnw::EditOp::MirrorVertical,
    fnw::EditOp::Transpose, fnw::EditOp::Transverse};

fnw::platform::LocalTime fixedClock() { return {2020, 1, 2, 3, 4, 5}; }

// Runs one pass over the image's stream; aborts on a broken promise.
bool runChecked(fnw::SaveRequest& request) {
  fnw::SilentSink sink;
  int code = 0;
  const bool ok = fnw::runSavePass(request, sink, &code);
  if (ok != (code == 0)) std::abort();
  if (ok) {
    const auto& s = request.image->jpegBuffer;
    if (s.size() < 4 || s[0] != 0xFF || s[1] != 0xD8 || s[s.size() - 2] != 0xFF ||
        s[s.size() - 1] != 0xD9)
      std::abort();
  }
  return ok;
}

// Begin, shift, cancel: the cancel gives back what the begin wrote.
void brightnessRoundTrip(fnw::SaveRequest request) {
  fnw::BrightnessState state;
  request.op = fnw::EditOp::None;
  request.colourFlags = fnw::ColourFlags::Brightness;
  request.brightnessState = &state;
  request.brightness = fnw::kBrightnessBegin;
  if (!runChecked(request)) return;
  const std::vector<uint8_t> begun = request.image->jpegBuffer;
  request.brightness = 20;
  if (!runChecked(request)) return;
  request.brightness = fnw::kBrightnessCancel;
  if (!runChecked(request)) return;
  if (request.image->jpegBuffer != begun) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const uint8_t options = data[0];
  const uint8_t edit = data[1];
  fnw::OpenImage image;
  image.jpegBuffer.assign(data + 2, data + size);
  image.jpegBuffer.push_back(0xFF);
  image.jpegBuffer.push_back(0xD9);
  if (fnw::fuzz::declaresFrameAbove(image.jpegBuffer.data(), image.jpegBuffer.size(),
                                    kMaxFuzzSamples, true))
    return 0;

  fnw::SaveRequest request;
  request.image = &image;
  request.op = kOrientations[edit & 7];
  if (edit & 16) request.colourFlags = request.colourFlags | fnw::ColourFlags::Invert;
  if (edit & 32) request.colourFlags = request.colourFlags | fnw::ColourFlags::Grey;
  if (edit & 64) {
    request.colourFlags = request.colourFlags | fnw::ColourFlags::Tint;
    request.tintCb = -40;
    request.tintCr = 25;
  }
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

  if (runChecked(request) && (edit & 128)) {
    request.colourFlags = fnw::ColourFlags::None;
    brightnessRoundTrip(request);
  }
  return 0;
}
