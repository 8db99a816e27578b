/*
 * Converts a Qt image into the codec's PixelImage and reads the clipboard's picture through that
 * conversion. Problems go to the message sink: one message when the clipboard holds no picture,
 * another when the pixel buffer cannot be allocated.
 */
#include "shell/clipboard_image.h"

#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPainter>

#include "ops/clipboard_picture.h"
#include "res/string_table.h"

namespace fnw::shell {

PixelImage pixelImageFromQImage(const QImage& source) {
  PixelImage out;
  if (source.isNull()) return out;
  // Transparent pixels of a picture copied from another program show what
  // lies under them there: white, as on a page.
  QImage flat(source.size(), QImage::Format_RGB888);
  flat.fill(Qt::white);
  {
    QPainter p(&flat);
    p.drawImage(0, 0, source);
  }
  // A failed allocation yields an empty image, which the caller reports as out of memory.
  if (!out.allocate(flat.width(), flat.height())) return PixelImage{};
  for (int y = 0; y < flat.height(); ++y) {
    const uchar* src = flat.constScanLine(y);
    uint8_t* dst = out.row(y);
    for (int x = 0; x < flat.width(); ++x) {
      // Bytes 0 and 2 swap, turning red-green-blue into blue-green-red: pure red, 255 0 0, is
      // stored as 0 0 255.
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  return out;
}

PixelImage clipboardPicture(QClipboard* clipboard, MessageSink& sink) {
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data || !data->hasImage()) {
    sink.report(literal::kNoClipboardPicture);
    return {};
  }
  PixelImage out = pixelImageFromQImage(qvariant_cast<QImage>(data->imageData()));
  if (out.empty()) sink.report(msg::kOutOfMemory);
  return out;
}

}  // namespace fnw::shell
