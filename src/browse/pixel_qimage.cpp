/*
 * Copies a codec pixel image into a new RGB888 QImage row by row, reversing the order of each
 * pixel's three bytes.
 */
#include "browse/pixel_qimage.h"

namespace fnw::browse {

QImage toQImage(const PixelImage& p) {
  QImage img(p.width, p.height, QImage::Format_RGB888);
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* s = p.row(y);
    uchar* d = img.scanLine(y);
    for (int x = 0; x < p.width; ++x) {
      // The first and third bytes trade places, so the header's BGR order comes out as RGB.
      d[3 * x] = s[3 * x + 2];
      d[3 * x + 1] = s[3 * x + 1];
      d[3 * x + 2] = s[3 * x];
    }
  }
  return img;
}

}  // namespace fnw::browse
