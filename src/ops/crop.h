// The crop-and-write step of a save pass: the kept rectangle is copied as
// whole coefficient blocks, so it is not re-encoded. With a fixed output size
// the content is centred on a canvas whose margin is flat DC-only blocks, and
// the MCUs that the crop edge cuts are repainted through the paste so the
// edge blends into the margin.
#pragma once

#include <cstdint>

#include "codec/jpeg_frame.h"
#include "codec/message_sink.h"
#include "codec/pixel_image.h"
#include "codec/save_request.h"
#include "codec/transform_request.h"

namespace fnw {

// Where a crop ends up, worked out from the picture's frame and the request.
struct CropPlan {
  PixelRect source;        // kept source pixels, start on the MCU grid, inside the picture
  bool moved = false;      // the start was snapped to the grid (message 282)
  int frameWidth = 0;      // the written frame
  int frameHeight = 0;
  int offsetX = 0;         // where the content starts on a fixed-size canvas
  int offsetY = 0;
  bool valid = false;      // false: nothing of the rectangle lies inside the picture
};

// The rectangle is the request's first one (the whole picture when there is
// none). The start snaps down to the MCU grid keeping the size; the part
// reaching past the picture is cut off; with fixed size the content narrows
// to the canvas or is centred on it.
CropPlan planCrop(const FrameInfo& frame, const TransformRequest& request);

// Margin colour 0x00BBGGRR as the DC value (level - 128) * 8 of each
// destination component; the fourth of a YCCK picture is 1023.
void marginDcValues(uint32_t marginColour, ColourType colour, int componentCount, int dc[4]);

// prepareDestination's part for EditOp::CropWrite: with a fixed size, one
// zero-filled workspace array per component with the canvas's geometry.
// Fails with code 32 when memory runs out.
bool prepareCropDestination(const TransformSource& source, TransformRequest& request,
                            int& errorCode);

// adjustDestination's part: the frame size of the plan (a rectangle reaching
// past the picture writes only the part inside it).
bool adjustCropDestination(EncodeJob& destination, const TransformSource& source,
                           const TransformRequest& request, int& errorCode);

// The step itself. Reports message 282 to `sink` once when the start moved.
// Code 12 when a block array is missing, 18 when no part of the rectangle lies
// inside the picture.
bool cropWrite(EncodeJob& destination, TransformSource& source, TransformRequest& request,
               MessageSink& sink, int& errorCode);

}  // namespace fnw
