// Block re-encoding: pixel images laid over the picture, with only the 8x8
// blocks that receive a new pixel rebuilt from pixels, forward-transformed and
// quantised with the picture's own tables. Every other block keeps its
// coefficients. Used by the paste command, the date imprint, hole filling and
// the margin of a fixed-size crop.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/frame_writer.h"
#include "codec/jpeg_frame.h"
#include "codec/open_image.h"
#include "codec/pixel_image.h"
#include "codec/save_request.h"
#include "codec/transform_request.h"

namespace fnw {

// transparentColour value that makes every pixel opaque.
inline constexpr uint32_t kNoTransparency = 0xFFFFFFFFu;

// The block arrays a paste writes into and how to read them.
struct PasteCanvas {
  int width = 0;   // picture pixels covered by the arrays
  int height = 0;
  ColourType colour = ColourType::YCbCr;
  struct Plane {
    int h = 1;
    int v = 1;
    const QuantValues* quant = nullptr;  // natural order
    BlockArray* blocks = nullptr;
  };
  std::vector<Plane> planes;
  DcRange lumaDc;  // the decoder's first-component DC extremes (dequantised)
  RebuiltBlocks* rebuilt = nullptr;  // told every block rebuilt, when given
};

// The canvas of a pass: the destination's frame size, sampling factors,
// quantisation tables and colour space, over the arrays the encoder will read
// (the workspace when the request uses one, else the source's), with the
// source's DC extremes.
PasteCanvas pasteCanvasOf(const EncodeJob& destination, TransformSource& source,
                          TransformRequest& request);

// Lays each image over the canvas at the left and top of its rectangle (the
// image's own width and height count; negative positions are clipped). Pixels
// equal to `transparentColour` (0xRRGGBB) are skipped. `background` is the
// picture decoded at full size in the canvas's size; block pixels that it
// does not cover repeat its nearest edge pixel. Without it (empty, or of
// another size) each rebuilt block starts from its own decoded samples. Code
// 12 when a plane has no block array or quantisation table.
bool pastePixels(PasteCanvas& canvas, const PixelImage& background,
                 const std::vector<PixelImage>& images, const std::vector<PixelRect>& rectangles,
                 uint32_t transparentColour, int& errorCode);

// The EditOp::PastePixels step of the dispatcher: the request's images,
// rectangles, transparent colour and background on the destination arrays.
bool pasteStep(EncodeJob& destination, TransformSource& source, TransformRequest& request,
               int& errorCode);

}  // namespace fnw
