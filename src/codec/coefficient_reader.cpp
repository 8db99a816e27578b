/*
 * Decodes a stream's markers and every scan into per-component coefficient planes, then copies the
 * reader's frame, tables, traits, kept markers, Exif facts, error code and work counts into the
 * result whether or not decoding succeeded. Running out of memory is caught and shown only through
 * the outOfMemory flag, and on any failure the planes are dropped so that callers see no
 * half-filled arrays.
 */
#include "codec/coefficient_reader.h"

#include <algorithm>
#include <new>

#include "codec/decode_stream.h"
#include "codec/entropy_decoder.h"
#include "codec/marker_reader.h"
#include "codec/reader_context.h"
#include "codec/scan_decoder.h"
#include "res/string_table.h"

namespace fnw {

bool readCoefficients(const uint8_t* data, std::size_t size, MessageSink& sink, CoefficientImage& out,
                      std::function<void(std::size_t)> consumed) {
  // Resetting first means a reused result keeps nothing from an earlier read, even when
  // readMarkers fails at once.
  out = CoefficientImage{};
  ReaderContext ctx(data, size, sink);
  ctx.consumed = std::move(consumed);
  bool ok = false;
  bool outOfMemory = false;
  try {
    if (readMarkers(ctx) == kMarkersScan && validateFrame(ctx)) {
      EntropyDecoder decoder(ctx);
      std::vector<bool> seen;
      // When allocation fails the scans are not decoded at all, thanks to the short-circuit below.
      outOfMemory = !allocatePlanes(ctx.frame, out.planes);
      ok = !outOfMemory && decodeAllScans(ctx, decoder, out.planes, seen) &&
           checkQuantTablesDefined(ctx, seen);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
    outOfMemory = true;
  }

  // These copies run on failure too, so errorCode, work and the marker flags tell how far the read
  // got.
  out.frame = ctx.frame;
  out.quant = ctx.quant;
  out.colourType = ok ? decideColourType(ctx) : ColourType::Unrecognised;
  out.traits = streamTraits(ctx);
  out.kept = std::move(ctx.kept);
  out.exif = ctx.exif;
  out.jfifSeen = ctx.jfifSeen;
  out.exifSeen = ctx.exifSeen;
  out.adobeSeen = ctx.adobeSeen;
  out.adobeTransform = ctx.adobeTransform;
  out.errorCode = ctx.errorCode;
  out.outOfMemory = outOfMemory;
  out.work = ctx.work;
  if (!ok) {
    out.planes.clear();
    return false;
  }
  return true;
}

DcRange firstComponentDcRange(const CoefficientImage& image) {
  DcRange range;
  if (image.planes.empty() || image.frame.components.empty()) return range;
  const FrameComponent& c0 = image.frame.components[0];
  const BlockArray& p0 = image.planes[0];
  // The & 3 keeps the table index within the four tables whatever the frame holds; q0 is that
  // table's DC value.
  const int q0 = image.quant.values[static_cast<std::size_t>(c0.quantTable & 3)][0];
  // Clamping to both the component's and the plane's block counts leaves out MCU padding and keeps
  // block(r, c) inside the array.
  const int rows = std::min(c0.heightInBlocks, p0.blocksHigh);
  const int cols = std::min(c0.widthInBlocks, p0.blocksWide);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      int v = p0.block(r, c)[0] * q0;
      range.maximum = std::max(range.maximum, v);
      range.minimum = std::min(range.minimum, v);
    }
  return range;
}

}  // namespace fnw
