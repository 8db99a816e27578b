// The preview of the rotate/colour dialog: the open picture walked in the
// order of the chosen orientation (the cut-off edges left out), shrunk to the
// preview box, with the colour options applied.
#pragma once

#include "codec/pixel_image.h"
#include "codec/save_request.h"
#include "ops/orientation.h"

namespace fnw {

// The picture as the code would turn it, leaving out the edges it cuts.
PixelImage walkPreview(const PixelImage& source, OrientationCode code, int mcuWidth,
                       int mcuHeight);

// Copied 1:1 when it fits the box, else scaled down by the larger ratio
// (keeping the aspect) by dropping rows and columns.
PixelImage shrinkToBox(const PixelImage& image, int boxWidth, int boxHeight);

// walkPreview followed by shrinkToBox, pixel for pixel, without building the
// walked picture: only the pixels that survive the shrink are read, so a
// 24-megapixel picture previews in the time of the box.
PixelImage walkAndShrink(const PixelImage& source, OrientationCode code, int mcuWidth,
                         int mcuHeight, int boxWidth, int boxHeight);

// The whole preview: walk, shrink, colour options.
PixelImage rotatePreview(const PixelImage& source, OrientationCode code, int mcuWidth,
                         int mcuHeight, int boxWidth, int boxHeight, ColourFlags colour,
                         int tintCb, int tintCr);

}  // namespace fnw
