// The date imprint on a document: the stamp of the Exif shooting date, placed
// at its corner of the picture (or of the crop) and pasted with its
// background transparent.
#pragma once

#include "codec/message_sink.h"
#include "codec/pixel_image.h"
#include "codec/save_request.h"
#include "ops/date_stamp.h"
#include "ops/document.h"

namespace fnw {

struct DatePlacement {
  PixelImage stamp;
  PixelRect rect;  // where the stamp goes, in picture pixels
};

// The stamp and its place. `crop` is the reference area when the picture is
// to be cropped (a crop or cut-off), else null for the whole picture. Fails
// with message 271 for a picture that is neither YCbCr nor greyscale, and as
// renderDateStamp does (275 without a date, 213).
bool placeDateStamp(const OpenImage& image, const DateStampStyle& style, const PixelRect* crop,
                    DatePlacement& placement, MessageSink& sink);

enum class ImprintResult {
  Done,     // the stamp was pasted and the picture decoded again
  Skipped,  // no stamp to paste (the message has been sent); picture unchanged
  Failed,   // the paste pass failed; picture unchanged
};

// Renders, places and pastes the stamp in one in-memory pass.
ImprintResult imprintDate(Document& doc, const DateStampStyle& style, const PixelRect* crop,
                          MessageSink& sink, int* errorCode = nullptr);

}  // namespace fnw
