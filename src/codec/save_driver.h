// The save pass: decodes the document's stream down to its coefficients, lets
// the edit operations change them, and writes a complete new stream, either
// in place of the document's stream or to a file.
#pragma once

#include "codec/message_sink.h"
#include "codec/save_request.h"
#include "codec/transform_request.h"

namespace fnw {

// Codes of a pass that this file raises itself (the encoder and the
// operations raise the others).
inline constexpr int kErrColourSpace = 6;
inline constexpr int kErrMissingBlocks = 12;
inline constexpr int kErrEncodeRow = 13;
inline constexpr int kErrComponentCount = 14;
inline constexpr int kErrEmptyFrame = 18;
inline constexpr int kErrNoScanHeader = 29;
inline constexpr int kErrQuantTableNumber = 30;
inline constexpr int kErrArithmetic = 9999;

// Runs one pass. Returns true on success. On failure the document's stream is
// unchanged and the reason has gone to `sink`: "変換エラー：%d" with the pass's
// error code, or for a file that must not or cannot be written, its own
// message. `errorCode`, when given, receives the code (0 on success and for
// failures without one). An empty document fails silently.
//
// Every allocation of the pass is owned by objects local to this call, so
// passes on different documents may run on several threads at once.
bool runPass(SaveRequest& request, const TransformHooks& hooks, MessageSink& sink,
             int* errorCode = nullptr);

// The pass code for a stream the reader refused, from the reader's own code
// (a message id) and what it had read of the frame.
int passCodeForReadFailure(int readerCode, const FrameInfo& frame);

}  // namespace fnw
