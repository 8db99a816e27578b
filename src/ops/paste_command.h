// The rules of the paste command that the picture view drives: which
// pictures accept a paste, which corner gives the transparent colour, the
// transparency switch, and the pass that lays the picture in.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/message_sink.h"
#include "codec/open_image.h"
#include "codec/pixel_image.h"
#include "codec/save_request.h"
#include "ops/document.h"

namespace fnw {

// Only YCbCr and greyscale pictures take a paste; others get message 271.
bool pasteAllowed(ColourType colour);
bool checkPasteAllowed(ColourType colour, MessageSink& sink);

// Corner of the clipboard picture that gives the transparent colour
// (setting TrpPos; combo texts "左上", "右上", "左下", "右下").
enum class TransparentCorner : int { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };
inline constexpr const char* kTransparentCornerLabels[] = {"左上", "右上", "左下", "右下"};

// The colour 0xRRGGBB of that corner pixel (0 for an empty image; an
// out-of-range setting counts as the top-left).
uint32_t cornerColour(const PixelImage& picture, int trpPos);

// State of paste mode: the picture, its position and the transparency switch.
struct PasteSession {
  PixelImage picture;
  int x = 0;
  int y = 0;
  bool transparent = false;     // Space toggles; starts from the setting InsTrnBG
  uint32_t key = 0;             // the corner colour taken when the mode began

  // The transparent colour a pass is to use: the key, or none.
  uint32_t transparentColour() const;
  void toggleTransparency() { transparent = !transparent; }
};

// Starts paste mode with a clipboard picture and the settings.
PasteSession beginPaste(PixelImage picture, int x, int y, int trpPos, bool insTrnBg);

// The in-memory pass of the paste, date imprint and hole filling: baseline,
// standard tables, every segment kept; images laid at their rectangles over
// `image`'s decoded picture. The document's stream is replaced on success;
// decoding it again for display is the caller's business.
SaveRequest pasteRequest(OpenImage& image, const std::vector<PixelImage>& images,
                         const std::vector<PixelRect>& rectangles, uint32_t transparentColour);

// Runs the pass of pasteRequest (or of a session) through the dispatcher.
bool runPastePass(OpenImage& image, const std::vector<PixelImage>& images,
                  const std::vector<PixelRect>& rectangles, uint32_t transparentColour,
                  MessageSink& sink, int* errorCode = nullptr);
bool runPastePass(OpenImage& image, const PasteSession& session, MessageSink& sink,
                  int* errorCode = nullptr);

// The same pass on a document through its in-memory pass (decoded again
// afterwards). The document's decoded picture is the background when it has
// one; without one the touched blocks are rebuilt from their own samples.
bool pasteIntoDocument(Document& doc, const std::vector<PixelImage>& images,
                       const std::vector<PixelRect>& rectangles, uint32_t transparentColour,
                       bool resetOrientationSetting, MessageSink& sink, int* errorCode = nullptr);

}  // namespace fnw
