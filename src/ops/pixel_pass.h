// In-memory paste passes on a document: the date imprint and hole filling lay
// small pixel images over the decoded picture and re-encode only the blocks
// they touch.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/message_sink.h"
#include "codec/pixel_image.h"
#include "codec/save_request.h"
#include "ops/document.h"

namespace fnw {

// Makes sure the document has its decoded picture, which pixel edits read
// and paste over: a document opened without a display decode (the command
// line, the batch) switches to decoding from now on. The rotated flag is kept.
bool ensureDecodedPicture(Document& doc, MessageSink& sink);

// One paste pass with the images at their rectangles, then a new decode.
// `transparentColour` is 0xRRGGBB or kNoTransparency. On failure the
// document is unchanged and the pass's error has gone to `sink`.
bool runPixelPass(Document& doc, const std::vector<PixelImage>& images,
                  const std::vector<PixelRect>& rectangles, uint32_t transparentColour,
                  MessageSink& sink, int* errorCode = nullptr);

}  // namespace fnw
