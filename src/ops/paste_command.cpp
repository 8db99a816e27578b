/*
 * Decides which pictures take a paste, takes the transparent key from a corner of the clipboard
 * picture, holds paste-mode state, and builds and runs the in-memory save pass that lays pixel
 * images into the stream. A session from beginPaste becomes a one-element image list with its
 * rectangle in runPastePass, while pasteIntoDocument routes the same kind of request through the
 * document's own pass instead of the dispatcher.
 */
#include "ops/paste_command.h"

#include <utility>

#include "ops/paste_pixels.h"
#include "ops/transform_dispatch.h"
#include "res/string_table.h"

namespace fnw {

bool pasteAllowed(ColourType colour) {
  return colour == ColourType::YCbCr || colour == ColourType::Grey;
}

bool checkPasteAllowed(ColourType colour, MessageSink& sink) {
  if (pasteAllowed(colour)) return true;
  sink.report(msg::kCannotPaste);
  return false;
}

// Gives 0 when the picture has no size or fewer bytes than stride times height; a trpPos other
// than 1, 2 or 3 selects neither right nor bottom, so it reads the top-left pixel.
uint32_t cornerColour(const PixelImage& picture, int trpPos) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.bytes.size() < picture.stride() * static_cast<std::size_t>(picture.height)) {
    return 0;
  }
  const bool right = trpPos == static_cast<int>(TransparentCorner::TopRight) ||
                     trpPos == static_cast<int>(TransparentCorner::BottomRight);
  const bool bottom = trpPos == static_cast<int>(TransparentCorner::BottomLeft) ||
                      trpPos == static_cast<int>(TransparentCorner::BottomRight);
  const int x = right ? picture.width - 1 : 0;
  const int y = bottom ? picture.height - 1 : 0;
  const uint8_t* p = picture.row(y) + 3 * static_cast<std::size_t>(x);
  // Pixels are stored blue, green, red, so the bytes 10, 20, 30 give 0x1E140A.
  return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// With transparency switched off, no pixel is keyed out.
uint32_t PasteSession::transparentColour() const { return transparent ? key : kNoTransparency; }

PasteSession beginPaste(PixelImage picture, int x, int y, int trpPos, bool insTrnBg) {
  PasteSession s;
  // The key is read before the picture is moved into the session, since the moved-from argument
  // can no longer be relied on.
  s.key = cornerColour(picture, trpPos);
  s.picture = std::move(picture);
  s.x = x;
  s.y = y;
  s.transparent = insTrnBg;
  return s;
}

SaveRequest pasteRequest(OpenImage& image, const std::vector<PixelImage>& images,
                         const std::vector<PixelRect>& rectangles, uint32_t transparentColour) {
  SaveRequest r;
  r.image = &image;
  r.op = EditOp::PastePixels;
  // In-memory passes: baseline, standard tables, no restarts, all metadata.
  r.optimise = false;
  r.progressive = false;
  r.restartPerRow = false;
  r.keepComment = r.keepExif = r.keepOther = true;
  // The decoded bitmap of the open image is the background under the pasted pixels.
  r.background = &image.bitmap;
  r.pixelImages = &images;
  r.rectangles = rectangles;
  r.transparentColour = transparentColour;
  return r;
}

bool runPastePass(OpenImage& image, const std::vector<PixelImage>& images,
                  const std::vector<PixelRect>& rectangles, uint32_t transparentColour,
                  MessageSink& sink, int* errorCode) {
  SaveRequest r = pasteRequest(image, images, rectangles, transparentColour);
  return runSavePass(r, sink, errorCode);
}

bool runPastePass(OpenImage& image, const PasteSession& session, MessageSink& sink,
                  int* errorCode) {
  // The session's picture is copied into a one-element list; a picture 50 wide placed at x 10 gets
  // the rectangle's right edge 60.
  const std::vector<PixelImage> images{session.picture};
  const std::vector<PixelRect> rects{{session.x, session.y, session.x + session.picture.width,
                                      session.y + session.picture.height}};
  return runPastePass(image, images, rects, session.transparentColour(), sink, errorCode);
}

bool pasteIntoDocument(Document& doc, const std::vector<PixelImage>& images,
                       const std::vector<PixelRect>& rectangles, uint32_t transparentColour,
                       bool resetOrientationSetting, MessageSink& sink, int* errorCode) {
  SaveRequest r;
  r.op = EditOp::PastePixels;
  // A document without a decoded picture passes a null background.
  r.background = doc.image.hasPicture() ? &doc.image.bitmap : nullptr;
  r.pixelImages = &images;
  r.rectangles = rectangles;
  r.transparentColour = transparentColour;
  // resetOrientationSetting is handed on unchanged to the document's pass.
  return runInMemoryPass(doc, r, resetOrientationSetting, sink, errorCode);
}

}  // namespace fnw
