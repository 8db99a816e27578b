// Huffman tables built from symbol statistics (T.81 Annex K.2): code sizes by
// repeated merging of the two rarest symbols, lengths limited to 16 bits, and
// a reserved pseudo-symbol so that no code consists of all 1-bits.
#pragma once

#include "codec/huffman_encoder.h"
#include "codec/jpeg_frame.h"

namespace fnw {

// Builds the table for `counts` (entry 256 is ignored and treated as the
// pseudo-symbol). Fails with save-pass code 21 when a code size passes 32.
bool buildOptimalTable(const SymbolCounts& counts, HuffmanSpec& out, int& errorCode);

}  // namespace fnw
