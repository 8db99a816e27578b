/*
 * Connects the edit operations to the codec's save pass through hooks: prepareDestination settles
 * the output components and any transposed workspace, adjustDestination points each destination
 * component at its blocks, and applyTransform changes the coefficients. adjustDestination reads
 * the usesWorkspace flag that prepareDestination sets, so preparation has to come first. In
 * applyTransform the colour steps always run before the single geometric or pixel operation.
 * transformHooks bundles these three with the thumbnail remaker, and runSavePass runs one pass
 * with them.
 */
#include "ops/transform_dispatch.h"

#include "codec/metadata_writer.h"
#include "ops/block_transforms.h"
#include "ops/colour_ops.h"
#include "ops/crop.h"
#include "ops/paste_pixels.h"
#include "ops/thumbnail_remake.h"

namespace fnw {

namespace {

// Only block transforms, None, CropWrite and PastePixels pass; any other op makes
// prepareDestination and applyTransform fail with kErrOperationUnavailable. The source is not
// consulted.
bool operationAvailable(const TransformSource&, const TransformRequest& request) {
  if (isBlockTransform(request.op)) return true;
  switch (request.op) {
    case EditOp::None:
    case EditOp::CropWrite:
    case EditOp::PastePixels:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool prepareDestination(const TransformSource& source, TransformRequest& request, int& errorCode) {
  if (!operationAvailable(source, request)) {
    errorCode = kErrOperationUnavailable;
    return false;
  }
  bool toggleInvert = false;
  request.outComponents = colourOutputComponents(request.colourFlags, source.colourType,
                                                 source.frame.componentCount(), toggleInvert);
  // A YCCK picture stores its first component inverted; dropping K for grey
  // or tint needs one more inversion.
  if (toggleInvert) {
    request.colourFlags = static_cast<ColourFlags>(static_cast<uint32_t>(request.colourFlags) ^
                                                   static_cast<uint32_t>(ColourFlags::Invert));
  }
  // Cleared before the check below, so it can only be true if set during this preparation;
  // adjustDestination picks its blocks by this flag.
  request.usesWorkspace = false;
  if (needsWorkspace(request.op) && !allocateTransposedWorkspace(source, request)) {
    errorCode = kErrOutOfMemory;
    return false;
  }
  if (request.op == EditOp::CropWrite && !prepareCropDestination(source, request, errorCode)) {
    return false;
  }
  return true;
}

bool adjustDestination(EncodeJob& destination, TransformSource& source, TransformRequest& request,
                       int& errorCode) {
  if (!adjustColourLayout(destination, request.colourFlags, errorCode)) return false;
  adjustGeometry(destination, request.op);
  if (request.op == EditOp::CropWrite &&
      !adjustCropDestination(destination, source, request, errorCode)) {
    return false;
  }
  defineMissingTables(destination);
  const std::size_t count = destination.components.size();
  for (std::size_t i = 0; i < count; ++i) {
    BlockArray* blocks = nullptr;
    // With a workspace, a component whose array is absent or empty gets no blocks, even when the
    // source has that plane.
    if (request.usesWorkspace) {
      if (i < request.workspace.size() && !request.workspace[i].coef.empty()) {
        blocks = &request.workspace[i];
      }
    } else if (i < source.planes.size()) {
      blocks = &source.planes[i];
    }
    // Either way a component without blocks stops the pass with kErrMissingBlocks instead of
    // leaving a null pointer for the writer.
    if (blocks == nullptr) {
      errorCode = kErrMissingBlocks;
      return false;
    }
    destination.components[i].blocks = blocks;
  }
  return true;
}

bool applyTransform(EncodeJob& destination, TransformSource& source, TransformRequest& request,
                    MessageSink& sink, int& errorCode) {
  if (!operationAvailable(source, request)) {
    errorCode = kErrOperationUnavailable;
    return false;
  }
  // The colour steps run in a fixed order, brightness, then invert, then tint, each failing the
  // pass on its own error code.
  const ColourFlags colour = request.colourFlags;
  if (hasFlag(colour, ColourFlags::Brightness) &&
      !applyBrightness(destination, source, request.brightness, request.brightnessState,
                       errorCode)) {
    return false;
  }
  if (hasFlag(colour, ColourFlags::Invert) && !applyInvert(source, errorCode)) return false;
  if (hasFlag(colour, ColourFlags::Tint) &&
      !applyTint(destination, source, request.tintCb, request.tintCr, errorCode)) {
    return false;
  }
  // At most one operation runs, and its result is the pass's result.
  if (isBlockTransform(request.op)) return applyBlockTransform(destination, source, request, errorCode);
  if (request.op == EditOp::CropWrite) return cropWrite(destination, source, request, sink, errorCode);
  if (request.op == EditOp::PastePixels) return pasteStep(destination, source, request, errorCode);
  // EditOp::None: the colour steps were all.
  return true;
}

const TransformHooks& transformHooks() {
  // Built once on first call; the fourth entry lets the pass remake the Exif thumbnail.
  static const TransformHooks hooks{&prepareDestination, &adjustDestination, &applyTransform,
                                    &remakeExifThumbnail};
  return hooks;
}

bool runSavePass(SaveRequest& request, MessageSink& sink, int* errorCode) {
  return runPass(request, transformHooks(), sink, errorCode);
}

}  // namespace fnw
