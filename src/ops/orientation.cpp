/*
 * Maps the dialog's orientation codes to edit operations, composes a user's choice with a camera's
 * Exif orientation through a lookup table, and builds the note about source edges that a turn cuts
 * off. selectOp reads only the turn and mirror bits, edgeRemainders reads only the cut bits, and
 * edgeNote turns those remainders into one message.
 */
#include "ops/orientation.h"

#include <cstdio>

#include "res/string_table.h"

namespace fnw {

namespace {

// Rows: Exif orientation 2..8; columns: the chosen picture 0..7.
constexpr int kComposition[7][8] = {
    {4, 5, 6, 7, 0, 1, 2, 3},  // 2
    {2, 3, 0, 1, 6, 7, 4, 5},  // 3
    {6, 7, 4, 5, 2, 3, 0, 1},  // 4
    {7, 4, 5, 6, 1, 2, 3, 0},  // 5
    {1, 2, 3, 0, 7, 4, 5, 6},  // 6
    {5, 6, 7, 4, 3, 0, 1, 2},  // 7
    {3, 0, 1, 2, 5, 6, 7, 4},  // 8
};

}  // namespace

std::optional<EditOp> selectOp(OrientationCode code, ColourFlags colourFlags) {
  using namespace orientation;
  EditOp op = EditOp::None;
  // Mirrored codes map onto the four mirror-like ops; for example 0x1421 (mirror plus kNoTurn)
  // gives MirrorHorizontal.
  if (code & kMirrored) {
    if (code & kNoTurn) op = EditOp::MirrorHorizontal;
    else if (code & kTurn90) op = EditOp::Transverse;
    else if (code & kTurn180) op = EditOp::MirrorVertical;
    else if (code & kTurn270) op = EditOp::Transpose;
  } else {
    // An unmirrored kNoTurn code such as 0x0411 leaves op as None.
    if (code & kTurn90) op = EditOp::Rotate90;
    else if (code & kTurn180) op = EditOp::Rotate180;
    else if (code & kTurn270) op = EditOp::Rotate270;
  }
  // With colour flags set, None is still returned as an op so that a colour-only pass runs.
  if (op == EditOp::None && colourFlags == ColourFlags::None) return std::nullopt;
  return op;
}

int composeWithExif(int choice, int exifOrientation) {
  // Example: composeWithExif(0, 6) reads row 4, column 0 and gives 1, the 90° picture.
  if (choice < 0 || choice > 7 || exifOrientation < 2 || exifOrientation > 8) return choice;
  return kComposition[exifOrientation - 2][choice];
}

EdgeRemainders edgeRemainders(OrientationCode code, int width, int height, int mcuWidth,
                              int mcuHeight) {
  EdgeRemainders r;
  // Example: width 100 with an MCU width of 16 cuts 4 pixels at the right; a zero MCU size leaves
  // the remainder at 0.
  if ((code & orientation::kCutsRight) && mcuWidth > 0) r.right = width % mcuWidth;
  if ((code & orientation::kCutsBottom) && mcuHeight > 0) r.bottom = height % mcuHeight;
  return r;
}

std::string edgeNote(OrientationCode code, int width, int height, int mcuWidth, int mcuHeight) {
  const EdgeRemainders r = edgeRemainders(code, width, height, mcuWidth, mcuHeight);
  int edge = 0;
  // Message kEdgeNoteFirst holds the format, and the three ids after it name the edges: +1 right,
  // +2 bottom, +3 both.
  if (r.right != 0 && r.bottom != 0) edge = msg::kEdgeNoteFirst + 3;
  else if (r.right != 0) edge = msg::kEdgeNoteFirst + 1;
  else if (r.bottom != 0) edge = msg::kEdgeNoteFirst + 2;
  if (edge == 0) return {};
  const std::string format(stringText(msg::kEdgeNoteFirst));
  const std::string name(stringText(edge));
  std::string out;
  const std::size_t at = format.find("%s");
  // A format without "%s" is returned as it stands, without the edge name.
  if (at == std::string::npos) return format;
  out = format.substr(0, at) + name + format.substr(at + 2);
  return out;
}

}  // namespace fnw
