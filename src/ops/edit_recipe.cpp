/*
 * Turns a recorded crop choice into the crop and fixed-size fields of a save, replays one recorded
 * step by calling the pass its kind names, and sorts steps by how they change blocks.
 * applyCropChoice reads the picture as the document holds it at that moment, because a ratio crop
 * depends on it. runEditStep reads the crop back out of the same SaveOptions, so a date step
 * placed in the crop sees a crop only after applyCropChoice has filled one in.
 */
#include "ops/edit_recipe.h"

#include "ops/crop_geometry.h"
#include "ops/date_imprint.h"
#include "ops/hole_fill.h"
#include "ops/paste_command.h"

namespace fnw {

void applyCropChoice(const Document& doc, const CropChoice& crop, SaveOptions& save) {
  const PictureGrid grid = PictureGrid::of(doc.image);
  if (crop.rectangle) {
    int w = crop.rect.width(), h = crop.rect.height();
    if (crop.blockUnit) {
      // The size is cut to whole MCUs. For example, a width of 100 with 16-pixel MCUs becomes 96.
      // Left and top stay where they are, so the cut comes off the right and bottom.
      w = w / grid.mcuWidth * grid.mcuWidth;
      h = h / grid.mcuHeight * grid.mcuHeight;
    }
    save.hasCrop = true;
    save.crop = {crop.rect.left, crop.rect.top, crop.rect.left + w, crop.rect.top + h};
  } else if (crop.ratio) {
    const CropBox b = ratioRect(grid, crop.ratioW, crop.ratioH, crop.autoPortrait, crop.blockUnit);
    save.hasCrop = true;
    save.crop = {b.left, b.top, b.left + b.width, b.top + b.height};
  }
  // A fixed size is set whether or not a rectangle or ratio was chosen.
  if (crop.fixed) {
    save.fixedSize = true;
    save.fixedWidth = crop.fixedWidth;
    save.fixedHeight = crop.fixedHeight;
    save.marginColour = crop.margin;
  }
}

bool runEditStep(Document& doc, const EditStep& step, const SaveOptions& save, MessageSink& sink) {
  switch (step.kind) {
    case EditStep::Kind::RotateColour:
      return rotateColour(doc, step.choice, step.colour, step.tintCb, step.tintCr,
                          save.resetOrientationSetting, sink);
    case EditStep::Kind::Brightness:
      // The shift runs only when the begin pass succeeded.
      return brightnessBegin(doc, sink) && brightnessShift(doc, step.levels, sink);
    case EditStep::Kind::Paste:
      return checkPasteAllowed(doc.image.colourType, sink) &&
             pasteIntoDocument(doc, step.images, step.rectangles, step.transparent,
                               save.resetOrientationSetting, sink);
    case EditStep::Kind::Holes:
      return step.holesFromTable ? fillHolesFromTable(doc, step.holes, sink)
                                 : fillHoles(doc, step.holes, sink);
    case EditStep::Kind::Date: {
      const PixelRect* area = step.dateInCrop && save.hasCrop ? &save.crop
                              : step.dateArea                ? &*step.dateArea
                                                             : nullptr;
      // A picture without a date is saved without a stamp: nothing to replay.
      return imprintDate(doc, step.dateStyle, area, sink) != ImprintResult::Failed;
    }
  }
  return false;
}

bool stepMovesBlocks(const EditStep& step) {
  return step.kind == EditStep::Kind::RotateColour;
}

bool stepRebuildsBlocks(const EditStep& step) {
  return step.kind == EditStep::Kind::Paste || step.kind == EditStep::Kind::Holes ||
         step.kind == EditStep::Kind::Date;
}

}  // namespace fnw
