// A save pass that never holds the whole picture: each MCU row is decoded,
// handed to the operation and coded before the next one is read (optimised
// tables read the scan twice: statistics, then code). It serves the common
// case of a plain save or a left-right mirror of a sequential picture with
// one scan, where it saves the whole-picture coefficient arrays (72 MB for 24
// megapixels), keeps the rows in cache between decoding and coding, and
// decodes on a second thread while the first one codes.
#pragma once

#include "codec/message_sink.h"
#include "codec/output_buffer.h"
#include "codec/save_request.h"
#include "codec/transform_request.h"

namespace fnw {

// True when the request alone allows a pass by rows: no operation but a
// left-right mirror (or a save of the whole picture), no colour change,
// sequential output.
bool rowsMaySuffice(const SaveRequest& request);

// Runs the pass by rows into an empty `out`. Returns true when it is done: the
// stream is in `out`, its messages have gone to `sink` and the document's kept
// segments are brought up to date as the whole-picture pass would. Returns
// false, with `out` empty and nothing else changed, whenever the source is
// not a single sequential scan of every component, the stream changes after
// that scan what was written ahead of it (tables, metadata, colour type), or
// anything fails: the whole-picture pass then decides, so the result and
// every failure are exactly its own.
bool transcodeByRows(SaveRequest& request, const TransformHooks& hooks, MessageSink& sink,
                     OutputBuffer& out);

}  // namespace fnw
