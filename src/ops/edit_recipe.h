// The edits done to a picture since it was opened, as a plain list of steps
// that can be run again on the original: the check of a saved file replays
// them to know which coefficients the file must hold. Each step is one of the
// passes the window and the command line run, with the values it was given.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "codec/message_sink.h"
#include "codec/pixel_image.h"
#include "codec/save_request.h"
#include "ops/date_stamp.h"
#include "ops/document.h"
#include "ops/hole_finder.h"
#include "ops/paste_pixels.h"

namespace fnw {

struct EditStep {
  enum class Kind { RotateColour, Brightness, Paste, Holes, Date };
  Kind kind = Kind::RotateColour;
  // RotateColour: the dialog's picture (0..7) and its colour boxes.
  int choice = 0;
  ColourFlags colour = ColourFlags::None;
  int tintCb = 0;
  int tintCr = 0;
  // Brightness: the shift relative to the picture as this step finds it.
  int levels = 0;
  // Paste: images at the left and top of their rectangles.
  std::vector<PixelImage> images;
  std::vector<PixelRect> rectangles;
  uint32_t transparent = kNoTransparency;
  // Holes: the entries, corrected on the picture by the batch rule first when
  // they come from a list table (the command line), or as they are (the
  // hole dialog, which corrected them itself).
  std::vector<HoleEntry> holes;
  bool holesFromTable = false;
  // Date: the stamp's style; its reference area is the save's crop when the
  // recipe has one and `dateInCrop` is set, else `dateArea` or the picture.
  DateStampStyle dateStyle;
  bool dateInCrop = false;
  std::optional<PixelRect> dateArea;
};

// The crop of the save: a rectangle, or a ratio cut from the middle of the
// picture as it is when the save comes; with or without a fixed size.
struct CropChoice {
  bool rectangle = false;
  PixelRect rect;  // left, top, right, bottom
  bool ratio = false;
  int ratioW = 0;
  int ratioH = 0;
  bool autoPortrait = false;
  bool blockUnit = false;  // the rectangle's size (or the ratio's) in whole MCUs
  bool fixed = false;
  int fixedWidth = 0;
  int fixedHeight = 0;
  uint32_t margin = 0xFFFFFF;  // 0x00BBGGRR

  bool asked() const { return rectangle || ratio || fixed; }
};

struct EditRecipe {
  std::vector<EditStep> steps;
  CropChoice crop;
};

// Fills the crop and fixed size of `save` for the picture as `doc` now holds
// it (the rectangle of a ratio depends on it).
void applyCropChoice(const Document& doc, const CropChoice& crop, SaveOptions& save);

// Runs one step as the command that records it does. `save` gives the crop a
// date step refers to. False when the pass failed or the step does not apply
// to this picture (the message has gone to the sink).
bool runEditStep(Document& doc, const EditStep& step, const SaveOptions& save, MessageSink& sink);

// Whether a step moves or drops blocks (a turn, a mirror, grey): the blocks a
// later check allows to differ must follow it.
bool stepMovesBlocks(const EditStep& step);

// Whether a step rebuilds blocks from pixels.
bool stepRebuildsBlocks(const EditStep& step);

}  // namespace fnw
