// A pixel image of the codec (BGR, bottom-up, padded rows) as a QImage.
#pragma once

#include <QImage>

#include "codec/pixel_image.h"

namespace fnw::browse {

// RGB888, top row first; the same pixels. Safe on any thread.
QImage toQImage(const PixelImage& p);

}  // namespace fnw::browse
