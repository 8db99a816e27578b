// The state of the open picture that lives in the window between commands:
// the document with its stream and decoded picture, the interactive mode, the
// split lines, the crop rectangle and the picture being placed. The frame owns
// one; the view's tools edit its lines, crop and placement.
#pragma once

#include "codec/save_request.h"
#include "ops/document.h"
#include "ops/paste_command.h"
#include "ops/split_lines.h"
#include "shell/core/edit_mode.h"

namespace fnw::shell {

struct FrameState {
  Document doc;
  EditMode mode = EditMode::None;

  SplitLines lines;  // reset for the picture's size and MCU on every open

  // The crop rectangle in picture pixels (right and bottom exclusive).
  PixelRect crop;
  // Set when the date imprint was started from crop mode: the date is placed
  // relative to this rectangle and crop mode comes back after it.
  bool rememberedCrop = false;
  PixelRect rememberedRect;

  // The picture being placed in paste or date mode (empty otherwise). For a
  // date, `placement.transparent` is on and `placement.key` is the stamp's
  // background colour.
  PasteSession placement;
  bool placingDate = false;

  bool hasPicture() const { return doc.hasPicture(); }
  int width() const { return doc.image.width; }
  int height() const { return doc.image.height; }
  int mcuWidth() const { return doc.hasPicture() ? doc.image.mcu.mcuWidth : 16; }
  int mcuHeight() const { return doc.hasPicture() ? doc.image.mcu.mcuHeight : 16; }
};

}  // namespace fnw::shell
