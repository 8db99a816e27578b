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

bool readCoefficients(const uint8_t* data, std::size_t size, MessageSink& sink, CoefficientImage& out) {
  out = CoefficientImage{};
  ReaderContext ctx(data, size, sink);
  bool ok = false;
  try {
    if (readMarkers(ctx) == kMarkersScan && validateFrame(ctx)) {
      EntropyDecoder decoder(ctx);
      std::vector<bool> seen;
      ok = allocatePlanes(ctx.frame, out.planes) && decodeAllScans(ctx, decoder, out.planes, seen) &&
           checkQuantTablesDefined(ctx, seen);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }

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
  if (!ok) {
    out.planes.clear();
    return false;
  }
  // DC range of the first component, as a display decode would find it.
  const FrameComponent& c0 = out.frame.components[0];
  const BlockArray& p0 = out.planes[0];
  // A first component that no scan named was never checked for its table
  // number; its blocks are all zero, so any step gives the same range.
  const bool tableValid = c0.quantTable >= 0 && c0.quantTable <= 3;
  const int q0 = tableValid ? out.quant.values[static_cast<std::size_t>(c0.quantTable)][0] : 0;
  for (int r = 0; r < c0.heightInBlocks; ++r)
    for (int c = 0; c < c0.widthInBlocks; ++c) {
      int v = p0.block(r, c)[0] * q0;
      out.dcRange.maximum = std::max(out.dcRange.maximum, v);
      out.dcRange.minimum = std::min(out.dcRange.minimum, v);
    }
  return true;
}

}  // namespace fnw
