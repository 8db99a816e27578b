// Decoding every scan of a stream into whole-picture block arrays: the path
// of multi-scan streams and of save passes.
#pragma once

#include <vector>

#include "codec/entropy_decoder.h"
#include "codec/jpeg_frame.h"
#include "codec/reader_context.h"

namespace fnw {

// Allocates one zeroed array per frame component, padded to whole MCUs.
bool allocatePlanes(const FrameInfo& frame, std::vector<BlockArray>& planes);

// Decodes the current scan (already read by readMarkers) and every later one
// into `planes` until EOI. In DC-only mode only DC first scans are decoded.
// `seen` gets a flag for each frame component that appeared in a scan.
// Returns false when the decode fails.
bool decodeAllScans(ReaderContext& ctx, EntropyDecoder& decoder, std::vector<BlockArray>& planes,
                    std::vector<bool>& seen);

enum class RowDecode {
  Ok,         // every MCU of the rows decoded
  DataEnded,  // the scan's data ended for good: the rest of the scan is nothing
  Failed,     // the input ran out without a marker, or the decode was cancelled
};

// Decodes MCU rows [rowBegin, rowEnd) of the current scan (after
// startScan) into `planes`, whose row 0 is the first block row of rowBegin.
// Blocks must be zero beforehand: only non-zero coefficients are stored.
RowDecode decodeScanRows(ReaderContext& ctx, EntropyDecoder& decoder, std::vector<BlockArray>& planes,
                         int rowBegin, int rowEnd);

// Marks the components of the current scan in `seen`.
void noteScanComponents(const ReaderContext& ctx, std::vector<bool>& seen);

// Every component that appeared in a scan must have a quantisation table the
// stream defined; otherwise code 239 and false.
bool checkQuantTablesDefined(ReaderContext& ctx, const std::vector<bool>& seen);

}  // namespace fnw
