// Sequential Huffman coding of quantised blocks (T.81 F.1.2) and the code
// tables it uses (T.81 Annex C), plus the matching symbol counter for
// optimised tables.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "codec/bit_writer.h"
#include "codec/jpeg_frame.h"

namespace fnw {

// Code and length per symbol value; length 0 means the symbol has no code.
struct DerivedTable {
  std::array<uint32_t, 256> code{};
  std::array<uint8_t, 256> size{};
};

// Builds the code table of a DHT table. Fails (save-pass code 4) when the
// counts sum over 256, the codes overflow their lengths, a symbol is listed
// twice, or a DC table lists a symbol above 15.
bool deriveTable(const HuffmanSpec& spec, bool dc, DerivedTable& out);

// Symbol statistics of one table number: 256 symbols and the pseudo-symbol.
using SymbolCounts = std::array<uint32_t, 257>;

// Number of bits of a magnitude (its category).
inline int magnitudeCategory(unsigned magnitude) { return std::bit_width(magnitude); }

// The low `bits` bits of a value as T.81 appends them after its category
// symbol: the value itself when positive, value - 1 when negative.
inline uint32_t valueBits(int value, int bits) {
  return static_cast<uint32_t>(value + (value >> 31)) & ((1u << bits) - 1);
}

// Coefficients 1..63 of a block in zig-zag order, and a mask whose bit k is
// set when zig-zag coefficient k is not zero (bit 0 is always clear).
struct ZigzagBlock {
  std::array<int16_t, 64> zz;
  uint64_t nonZero;
};
void toZigzag(const int16_t* natural, ZigzagBlock& out);

// Codes one block: DC difference against lastDc (updated), then the AC run
// and size symbols. Returns false when a category is out of range or a
// symbol has no code.
bool encodeSequentialBlock(const int16_t* block, int& lastDc, const DerivedTable& dc,
                           const DerivedTable& ac, BitWriter& out);

// Counts the symbols the same block would emit. Returns false when a
// category is out of range.
bool countSequentialBlock(const int16_t* block, int& lastDc, SymbolCounts& dc, SymbolCounts& ac);

}  // namespace fnw
