#include "ops/transform_dispatch.h"

namespace fnw {

namespace {

// A crop that keeps the whole picture at its own size moves no block.
bool isWholePictureCrop(const TransformSource& source, const TransformRequest& request) {
  if (request.fixedSize || request.rectangles.empty()) return false;
  const PixelRect& r = request.rectangles.front();
  return r.left == 0 && r.top == 0 && r.right == source.frame.width &&
         r.bottom == source.frame.height;
}

bool operationAvailable(const TransformSource& source, const TransformRequest& request) {
  if (request.colourFlags != ColourFlags::None) return false;
  switch (request.op) {
    case EditOp::None:
      return true;
    case EditOp::CropWrite:
      return isWholePictureCrop(source, request);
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
  request.outComponents = source.frame.componentCount();
  request.usesWorkspace = false;
  return true;
}

bool adjustDestination(EncodeJob& destination, TransformSource& source, TransformRequest& request,
                       int& errorCode) {
  const std::size_t count = destination.components.size();
  for (std::size_t i = 0; i < count; ++i) {
    BlockArray* blocks = nullptr;
    if (request.usesWorkspace) {
      if (i < request.workspace.size() && !request.workspace[i].coef.empty()) {
        blocks = &request.workspace[i];
      }
    } else if (i < source.planes.size()) {
      blocks = &source.planes[i];
    }
    if (blocks == nullptr) {
      errorCode = kErrMissingBlocks;
      return false;
    }
    destination.components[i].blocks = blocks;
  }
  return true;
}

bool applyTransform(EncodeJob&, TransformSource& source, TransformRequest& request, MessageSink&,
                    int& errorCode) {
  // Nothing moves for the operations available so far; anything else was
  // refused when the destination was prepared.
  if (!operationAvailable(source, request)) {
    errorCode = kErrOperationUnavailable;
    return false;
  }
  return true;
}

const TransformHooks& transformHooks() {
  static const TransformHooks hooks{&prepareDestination, &adjustDestination, &applyTransform};
  return hooks;
}

bool runSavePass(SaveRequest& request, MessageSink& sink, int* errorCode) {
  return runPass(request, transformHooks(), sink, errorCode);
}

}  // namespace fnw
