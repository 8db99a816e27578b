// The paste, crop, cut-off and fixed-size flags of fennaway-cli edit: how
// they are read, checked and run. The paste is an in-memory edit; the crop
// and the fixed size go into the save pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/message_sink.h"
#include "ops/document.h"
#include "ops/edit_recipe.h"
#include "ops/paste_pixels.h"

namespace fnw::cli {

struct PasteCropPlan {
  std::string pasteImage;  // a BMP file; empty when no paste
  int pasteX = 0;
  int pasteY = 0;
  uint32_t transparent = kNoTransparency;  // 0xRRGGBB
  bool transparentSet = false;

  bool crop = false;  // left, top, width, height
  int left = 0, top = 0, width = 0, height = 0;
  bool cutoff = false;  // ratioW : ratioH
  int ratioW = 0, ratioH = 0;
  bool autoPortrait = false;
  bool blockUnit = false;

  bool fixed = false;
  int fixedWidth = 0, fixedHeight = 0;
  uint32_t margin = 0xFFFFFF;  // 0x00BBGGRR
  bool marginSet = false;

  bool pasteAsked() const { return !pasteImage.empty(); }
  bool cropAsked() const { return crop || cutoff || fixed; }
};

// A bad value or combination of these flags.
struct PasteCropUsage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Takes the flag at args[i] and its value (moving i onto the value) when it
// is one of these; false for any other argument. Throws PasteCropUsage.
bool parsePasteCropFlag(const std::vector<std::string>& args, std::size_t& i, PasteCropPlan& plan);

// Checks the flags that need each other. Throws PasteCropUsage.
void checkPasteCropPlan(const PasteCropPlan& plan);

// The BMP file of --paste and where it goes. False with the message sent
// when it cannot be read.
bool readPasteImages(const PasteCropPlan& plan, std::vector<PixelImage>& images,
                     std::vector<PixelRect>& rectangles, MessageSink& sink);

// The paste as an in-memory pass: the picture must be YCbCr or greyscale
// (message 271), the BMP file readable. Returns an exit status.
int runPasteStage(Document& doc, const PasteCropPlan& plan, bool resetOrientationSetting,
                  MessageSink& sink);

// The crop and fixed size as the recipe of a check holds them.
CropChoice cropChoice(const PasteCropPlan& plan);

// Fills the crop (after the edits, on the picture as it now is) and the
// fixed size of the save options.
void applyCropToSave(const Document& doc, const PasteCropPlan& plan, SaveOptions& save);

}  // namespace fnw::cli
