// What a save pass hands to the edit operations, and the three points at
// which it calls them. The operations live in a library above the codec, so
// the pass receives them as TransformHooks rather than calling them by name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/coefficient_reader.h"
#include "codec/frame_writer.h"
#include "codec/jpeg_frame.h"
#include "codec/message_sink.h"
#include "codec/pixel_image.h"
#include "codec/save_request.h"

namespace fnw {

// One per pass; filled by the pass from its SaveRequest.
struct TransformRequest {
  EditOp op = EditOp::None;
  int outComponents = 0;  // components of the destination, set by prepareDestination
  // Destination block arrays for operations that cannot work in place; owned
  // here, so they live exactly as long as the pass.
  std::array<BlockArray, kMaxComponents> workspace{};
  bool usesWorkspace = false;
  ColourFlags colourFlags = ColourFlags::None;
  int tintCb = 0;
  int tintCr = 0;
  int brightness = 0;
  BrightnessState* brightnessState = nullptr;
  const PixelImage* background = nullptr;
  const std::vector<PixelImage>* pixelImages = nullptr;
  std::vector<PixelRect> rectangles;
  uint32_t transparentColour = 0;
  uint32_t marginColour = 0xFFFFFF;
  bool fixedSize = false;
  int fixedWidth = 0;
  int fixedHeight = 0;
  RebuiltBlocks* rebuilt = nullptr;  // the request's, when the caller wants them
};

// The source side of a pass as the operations see it: its frame and block
// arrays (padded to whole MCUs) after every scan was decoded.
using TransformSource = CoefficientImage;

// How a pass carries the Exif thumbnail along with the picture.
enum class ThumbnailChange {
  Keep,    // the picture looks as before (or the user wants the old thumbnail)
  Turn,    // the picture was only turned or mirrored: so is the thumbnail
  Remake,  // the picture's content changed: a new thumbnail is made from it
};

struct ThumbnailPlan {
  ThumbnailChange change = ThumbnailChange::Keep;
  EditOp turn = EditOp::None;  // the block transform of a Turn
  // The written picture's coefficients after the operations, for Remake
  // (null in a pass that never holds the whole picture).
  const EncodeJob* picture = nullptr;
};

struct TransformHooks {
  // Decides outComponents and allocates the workspace an operation needs.
  bool (*prepareDestination)(const TransformSource& source, TransformRequest& request,
                             int& errorCode) = nullptr;
  // Changes the destination frame (colour layout, then geometry) and points
  // each destination component at the block arrays the encoder is to read.
  bool (*adjustDestination)(EncodeJob& destination, TransformSource& source,
                            TransformRequest& request, int& errorCode) = nullptr;
  // Moves and changes the coefficients.
  bool (*applyTransform)(EncodeJob& destination, TransformSource& source,
                         TransformRequest& request, MessageSink& sink, int& errorCode) = nullptr;
  // Makes the new Exif thumbnail from the old one (`old`, `size` bytes) as
  // `plan` says. `attempt` 0 asks for the best; each higher one for a
  // coarser, smaller stream, when the block has no room for the last. False
  // when the old thumbnail cannot be read or no new one can be made: the old
  // one then stays.
  bool (*remakeThumbnail)(const uint8_t* old, std::size_t size, const ThumbnailPlan& plan,
                          int attempt, std::vector<uint8_t>& fresh) = nullptr;
};

}  // namespace fnw
