/*
 * Builds the date stamp for a document and pastes it in one pass. placeDateStamp checks the colour
 * type, renders the stamp against the crop or the whole picture, and works out its rectangle.
 * imprintDate hands that stamp and rectangle to runPixelPass, with the stamp background as the
 * transparent colour.
 */
#include "ops/date_imprint.h"

#include <vector>

#include "ops/pixel_pass.h"
#include "res/string_table.h"

namespace fnw {

bool placeDateStamp(const OpenImage& image, const DateStampStyle& style, const PixelRect* crop,
                    DatePlacement& placement, MessageSink& sink) {
  // Reset first, so a failed call leaves an empty stamp and rectangle.
  placement = DatePlacement{};
  if (!datePasteAllowed(image.colourType)) {
    sink.report(msg::kCannotPaste);
    return false;
  }
  const PixelRect reference = crop ? *crop : PixelRect{0, 0, image.width, image.height};
  if (!renderDateStamp(image.exif.date, style, reference, placement.stamp, sink)) return false;
  const StampPoint at =
      stampPosition(style, reference, placement.stamp.width, placement.stamp.height);
  // Right and bottom are exclusive: a 320 by 32 stamp at (640, 960) covers {640, 960, 960, 992}.
  placement.rect = {at.x, at.y, at.x + placement.stamp.width, at.y + placement.stamp.height};
  return true;
}

ImprintResult imprintDate(Document& doc, const DateStampStyle& style, const PixelRect* crop,
                          MessageSink& sink, int* errorCode) {
  if (errorCode) *errorCode = 0;
  DatePlacement placement;
  // A placement failure has already reported its message, so no pass runs and the picture stays as
  // it was.
  if (!placeDateStamp(doc.image, style, crop, placement, sink)) return ImprintResult::Skipped;
  const std::vector<PixelImage> images{std::move(placement.stamp)};
  if (!runPixelPass(doc, images, {placement.rect}, kDateTransparent, sink, errorCode)) {
    return ImprintResult::Failed;
  }
  return ImprintResult::Done;
}

}  // namespace fnw
