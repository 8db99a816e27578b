/*
 * Turns corrected hole entries into a paste list and runs one pixel pass over it with no
 * transparent colour. The table form first corrects its entries on the decoded picture.
 */
#include "ops/hole_fill.h"

#include "ops/hole_list.h"
#include "ops/paste_pixels.h"
#include "ops/pixel_pass.h"

namespace fnw {

bool fillHoles(Document& doc, const std::vector<HoleEntry>& entries, MessageSink& sink,
               int* errorCode) {
  std::vector<PixelImage> images;
  std::vector<PixelRect> rectangles;
  holePasteList(entries, images, rectangles);
  return runPixelPass(doc, images, rectangles, kNoTransparency, sink, errorCode);
}

bool fillHolesFromTable(Document& doc, const std::vector<HoleEntry>& table, MessageSink& sink,
                        int* errorCode) {
  if (errorCode) *errorCode = 0;
  // The corrections read doc.image.bitmap, so the picture must be decoded first.
  if (!ensureDecodedPicture(doc, sink)) return false;
  return fillHoles(doc, batchHoleCorrections(table, doc.image.bitmap), sink, errorCode);
}

}  // namespace fnw
