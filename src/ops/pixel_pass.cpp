/*
 * Runs an in-memory paste of pixel images over a document, first switching it to display decoding
 * and decoding it again unless it already holds a display-decoded picture.
 */
#include "ops/pixel_pass.h"

#include "ops/paste_command.h"

namespace fnw {

bool ensureDecodedPicture(Document& doc, MessageSink& sink) {
  if (doc.displayDecode && doc.image.hasPicture()) return true;
  doc.displayDecode = true;
  const bool rotated = doc.rotated;
  const bool ok = redecodeDocument(doc, sink);
  // Putting the saved flag back keeps the re-decode from changing the document's rotated state.
  doc.rotated = rotated;
  return ok && doc.image.hasPicture();
}

bool runPixelPass(Document& doc, const std::vector<PixelImage>& images,
                  const std::vector<PixelRect>& rectangles, uint32_t transparentColour,
                  MessageSink& sink, int* errorCode) {
  if (errorCode) *errorCode = 0;
  if (!ensureDecodedPicture(doc, sink)) return false;
  return runInMemoryPass(doc, pasteRequest(doc.image, images, rectangles, transparentColour),
                         false, sink, errorCode);
}

}  // namespace fnw
