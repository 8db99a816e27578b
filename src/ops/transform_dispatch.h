// The edit operations' side of a save pass: the three points at which the
// pass hands its coefficients to them, and the pass itself with these
// operations plugged in.
#pragma once

#include "codec/message_sink.h"
#include "codec/save_driver.h"
#include "codec/transform_request.h"

namespace fnw {

// Code of a pass that asks for an operation this build cannot do yet.
inline constexpr int kErrOperationUnavailable = 1;

bool prepareDestination(const TransformSource& source, TransformRequest& request, int& errorCode);
bool adjustDestination(EncodeJob& destination, TransformSource& source, TransformRequest& request,
                       int& errorCode);
bool applyTransform(EncodeJob& destination, TransformSource& source, TransformRequest& request,
                    MessageSink& sink, int& errorCode);

// The hooks above, for runPass.
const TransformHooks& transformHooks();

// One save pass with the edit operations (see runPass).
bool runSavePass(SaveRequest& request, MessageSink& sink, int* errorCode = nullptr);

}  // namespace fnw
