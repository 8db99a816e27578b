// Where each restart interval of a scan begins in the entropy-coded data, found
// by reading the bytes for markers before any of them is decoded. An interval
// that starts on a new MCU row can then be decoded by another thread, from a
// fresh decoder state, while the rows before it are still being decoded.
#pragma once

#include <cstddef>
#include <vector>

#include "codec/reader_context.h"

namespace fnw {

// Offsets just past the restart markers RST(first), RST(first + 1), ... (mod
// 8), one for each of the `intervals - 1` intervals after the first, read from
// ctx.pos on. The markers are found as the bit reader finds them: FF 00 is a
// stuffed byte, runs of FF are fill. Empty as soon as the next marker is not
// the expected restart marker or the data end early: the caller then decodes
// the scan in order, so that a damaged stream meets exactly the recovery it
// always has.
std::vector<std::size_t> restartOffsets(const ReaderContext& ctx, int first, long long intervals);

}  // namespace fnw
