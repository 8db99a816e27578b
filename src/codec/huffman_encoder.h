// Sequential Huffman coding of quantised blocks (T.81 F.1.2) and the code
// tables it uses (T.81 Annex C), plus the matching symbol counter for
// optimised tables.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

// Natural (row-major) index -> zig-zag index.
extern const std::array<uint8_t, 64> kNaturalToZigzag;

// Which coefficients of a block are non-zero, and which are exactly 1, once
// their magnitudes are shifted right by `al`: bit k stands for zig-zag
// coefficient k (bit 0 for the DC). Works in natural order, where the tests
// vectorise, and touches the zig-zag table only for the non-zero ones.
struct CoefficientMasks {
  uint64_t nonZero;
  uint64_t ones;
};

namespace detail {
// Packs 64 bytes of 0 or 1 into the bits of a word, byte i to bit i.
inline uint64_t packFlags(const uint8_t* flags) {
  uint64_t mask = 0;
  for (int g = 0; g < 8; ++g) {
    uint64_t w;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&w, flags + 8 * g, 8);
      mask |= ((w * 0x0102040810204080ULL) >> 56) << (8 * g);
    } else {
      for (int i = 0; i < 8; ++i) mask |= static_cast<uint64_t>(flags[8 * g + i]) << (8 * g + i);
    }
  }
  return mask;
}

inline uint64_t toZigzagBits(uint64_t natural) {
  uint64_t z = 0;
  for (; natural; natural &= natural - 1) z |= 1ULL << kNaturalToZigzag[std::countr_zero(natural)];
  return z;
}
}  // namespace detail

inline uint64_t nonZeroMask(const int16_t* block) {
  alignas(16) uint8_t nz[64];
  for (int i = 0; i < 64; ++i) nz[i] = block[i] != 0;
  return detail::toZigzagBits(detail::packFlags(nz));
}

inline CoefficientMasks shiftedMasks(const int16_t* block, int al) {
  alignas(16) uint8_t nz[64], one[64];
  for (int i = 0; i < 64; ++i) {
    int m = (block[i] < 0 ? -block[i] : block[i]) >> al;
    nz[i] = m != 0;
    one[i] = m == 1;
  }
  uint64_t nzNatural = detail::packFlags(nz);
  uint64_t onesNatural = detail::packFlags(one);
  uint64_t z = 0, o = 0;
  for (uint64_t b = nzNatural; b; b &= b - 1) {
    int n = std::countr_zero(b);
    uint64_t bit = 1ULL << kNaturalToZigzag[n];
    z |= bit;
    if ((onesNatural >> n) & 1) o |= bit;
  }
  return {z, o};
}

// Codes one block: DC difference against lastDc (updated), then the AC run
// and size symbols. Returns false when a category is out of range or a
// symbol has no code.
bool encodeSequentialBlock(const int16_t* block, int& lastDc, const DerivedTable& dc,
                           const DerivedTable& ac, BitWriter& out);

// Counts the symbols the same block would emit. Returns false when a
// category is out of range.
bool countSequentialBlock(const int16_t* block, int& lastDc, SymbolCounts& dc, SymbolCounts& ac);

}  // namespace fnw
