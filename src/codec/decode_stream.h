// One decode of a JPEG stream from memory to pixels: the full-size display
// bitmap of the open picture, or a thumbnail of at most 96 x 96 pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/pixel_image.h"
#include "codec/reader_context.h"
#include "codec/thumbnail.h"

namespace fnw {

struct ThumbnailRequest {
  bool autoRotate = true;    // turn upright by the Exif orientation
  bool useRowSkipping = true;  // the TNUseRsInt setting
};

struct DecodeOutput {
  PixelImage bitmap;  // display bitmap or thumbnail
  int width = 0;      // picture size
  int height = 0;
  McuGeometry mcu;
  ColourType colourType = ColourType::Unrecognised;
  StreamTraits traits;  // recorded when asked for
  bool traitsRecorded = false;
};

// Decodes the stream of `ctx`. With `thumbnail` set, makes a thumbnail
// instead of the display bitmap. Returns false when no picture was produced;
// the reader's code is left in ctx.errorCode (warnings too) and literal
// messages have gone to ctx.sink.
//
// `threads` bounds the threads the decode may use: 0 lets the decode decide
// from the picture's size and the processor count (small pictures stay on
// this thread), 1 keeps it on this thread, n > 1 allows n whatever the size.
// The bitmap, the codes and the facts of the decode are the same for every
// value; only the time differs.
bool decodeStream(ReaderContext& ctx, bool saveTraits, const ThumbnailRequest* thumbnail,
                  DecodeOutput& out, int threads = 0);

// The stream traits after a decode: progressive, tables differing from the
// standard ones, restart interval.
StreamTraits streamTraits(const ReaderContext& ctx);

}  // namespace fnw
