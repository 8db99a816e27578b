// The clipboard's picture in the pixel layout the paste takes (24 bits,
// blue-green-red, bottom-up rows padded to four bytes), whatever format Qt
// read it from.
#pragma once

#include "codec/message_sink.h"
#include "codec/pixel_image.h"

class QClipboard;
class QImage;

namespace fnw::shell {

PixelImage pixelImageFromQImage(const QImage& image);
// Empty, with "クリップボードに画像データがありません" sent, when the clipboard
// holds no picture.
PixelImage clipboardPicture(QClipboard* clipboard, MessageSink& sink);

}  // namespace fnw::shell
