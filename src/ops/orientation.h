// The orientation pictures of the rotate/colour dialog: their codes, the
// operation each one asks for, the edges each one cuts off, and the
// composition with an Exif orientation used by automatic rotation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "codec/save_request.h"

namespace fnw {

using OrientationCode = uint16_t;

namespace orientation {
inline constexpr OrientationCode kNoTurn = 0x0001;
inline constexpr OrientationCode kTurn90 = 0x0002;
inline constexpr OrientationCode kTurn180 = 0x0004;
inline constexpr OrientationCode kTurn270 = 0x0008;
inline constexpr OrientationCode kMirrored = 0x1000;
// Steering of the preview walk.
inline constexpr OrientationCode kPixelsForward = 0x0010;    // from column 0
inline constexpr OrientationCode kPixelsBackward = 0x0020;   // from the last kept column
inline constexpr OrientationCode kSourceRowsFromTop = 0x0040;     // from the last stored row
inline constexpr OrientationCode kSourceRowsFromBottom = 0x0080;  // from the bottom remainder
inline constexpr OrientationCode kColumnsFromRight = 0x0100;
inline constexpr OrientationCode kColumnsFromLeft = 0x0200;
inline constexpr OrientationCode kRowsForward = 0x0400;
inline constexpr OrientationCode kRowsBackward = 0x0800;
// Either bit: that edge of the source is cut off.
inline constexpr OrientationCode kCutsRight = 0x0220;
inline constexpr OrientationCode kCutsBottom = 0x0880;
}  // namespace orientation

// The eight pictures in dialog order (controls 1000..1007): unchanged, 90°,
// 180°, 270°, mirrored left-right, transverse, mirrored top-bottom,
// transposed.
inline constexpr std::array<OrientationCode, 8> kOrientationCodes = {
    0x0411, 0x0182, 0x0824, 0x0248, 0x1421, 0x1282, 0x1814, 0x1148};

// The op of a picture code, or nothing when there is nothing to do (no turn
// and no colour flags).
std::optional<EditOp> selectOp(OrientationCode code, ColourFlags colourFlags);

// The dialog choice (0..7) that gives the picture upright when the camera
// recorded `exifOrientation` and the user chose `choice`; unchanged for
// orientation 1, a missing tag or anything out of range.
int composeWithExif(int choice, int exifOrientation);

// Pixels of the source cut off at the right and at the bottom by a code.
struct EdgeRemainders {
  int right = 0;
  int bottom = 0;
};
EdgeRemainders edgeRemainders(OrientationCode code, int width, int height, int mcuWidth,
                              int mcuHeight);

// The dialog's note (message 215 with 216, 217 or 218), empty when nothing is
// cut off.
std::string edgeNote(OrientationCode code, int width, int height, int mcuWidth, int mcuHeight);

}  // namespace fnw
