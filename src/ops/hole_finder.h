// Dead and stuck pixels of a camera sensor ("holes"): finding them in the
// decoded picture and computing a correction square for each from the pixels
// around it. The squares are pasted by block re-encoding, so only the blocks
// holding a hole change.
#pragma once

#include <vector>

#include "codec/message_sink.h"
#include "codec/pixel_image.h"
#include "codec/save_request.h"

namespace fnw {

inline constexpr int kHoleListCapacity = 100;  // entries of a list; a search keeps at most 99
inline constexpr int kMaxHoleSize = 10;        // largest correction square
inline constexpr int kDefaultHoleSensitivity = 200;

struct HoleEntry {
  int x = 0;      // column of the reference pixel
  int y = 0;      // row of the reference pixel, from the top
  int size = 0;   // side of the correction square, 0..10; 0 = not corrected
  int size2 = 0;  // second size of a list line, used only to test it on loading
  PixelImage pixels;  // the corrected size x size square once computed
};

// The size x size square of a hole: centred on (x, y) for an odd size, with
// (x, y) the upper-left of the four middle pixels for an even one.
PixelRect holeSquare(int x, int y, int size);
bool squareInside(const PixelRect& square, const PixelImage& picture);

// Scans the picture for bright and dark single pixels and pairs with
// threshold 256 - sensitivity (a sensitivity outside 1..255 counts as 200).
// Found holes are appended in scan order with size 0. Finding a 100th hole
// stops the search with message 294 and leaves `holes` empty.
bool findHoles(const PixelImage& picture, int sensitivity, std::vector<HoleEntry>& holes,
               MessageSink& sink);

// How correctHole treats a square that leaves the picture: refused (the list
// and the batch), or computed with the missing pixels read as grey 128 (the
// hole dialog's preview, a cut-out of the picture with grey around it).
enum class HoleBounds { Inside, GreyOutside };

// Fills entry.pixels with the corrected square, interpolated ring by ring
// from the outside in. Fails (leaving the pixels empty) for a size outside
// 1..10, and with HoleBounds::Inside for a square that leaves the picture.
// Pixels next to the square that lie outside the picture read as grey 128.
bool correctHole(const PixelImage& picture, HoleEntry& entry,
                 HoleBounds bounds = HoleBounds::Inside);

// The paste list of the corrected entries (size > 0 with pixels): each
// square at its place, for one paste pass without a transparent colour.
void holePasteList(const std::vector<HoleEntry>& entries, std::vector<PixelImage>& images,
                   std::vector<PixelRect>& rectangles);

}  // namespace fnw
