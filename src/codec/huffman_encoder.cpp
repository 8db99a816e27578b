/*
 * Turns quantised blocks into sequential Huffman bits, and counts the symbols the same blocks
 * would emit so that optimised tables can be built. deriveTable expands a DHT table into a code
 * and length per symbol value, which codeBlock then looks up. codeBlock and countSequentialBlock
 * walk a zig-zag mask of non-zero AC terms in the same way, so any change to one must be mirrored
 * in the other. Both replace lastDc with the block's DC, so each component's blocks must be passed
 * in scan order.
 */
#include "codec/huffman_encoder.h"

#include <cstdlib>

namespace fnw {

namespace {
constexpr uint8_t kZrl = 0xF0;
constexpr uint8_t kEob = 0x00;
constexpr int kMaxDcCategory = 11;
constexpr int kMaxAcCategory = 10;
}  // namespace

bool deriveTable(const HuffmanSpec& spec, bool dc, DerivedTable& out) {
  out = DerivedTable{};
  int total = 0;
  for (int len = 1; len <= 16; ++len) total += spec.counts[len];
  // The symbols array holds at most 256 entries, so a larger total cannot be indexed.
  if (total > 256) return false;

  uint32_t code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    for (int i = 0; i < spec.counts[len]; ++i, ++k) {
      uint8_t sym = spec.symbols[k];
      if (dc && sym > 15) return false;
      if (out.size[sym] != 0) return false;
      out.code[sym] = code;
      out.size[sym] = static_cast<uint8_t>(len);
      ++code;
    }
    // The next free code must still fit the length: the code of all 1-bits
    // stays unused, as T.81 reserves it.
    if (code >= (1u << len)) return false;
    code <<= 1;
  }
  return true;
}

const std::array<uint8_t, 64> kNaturalToZigzag = [] {
  std::array<uint8_t, 64> t{};
  for (int k = 0; k < 64; ++k) t[kZigzagToNatural[k]] = static_cast<uint8_t>(k);
  return t;
}();

namespace {
inline bool codeBlock(const int16_t* block, int& lastDc, const DerivedTable& dc,
                      const DerivedTable& ac, BitWriter& out) {
  int diff = block[0] - lastDc;
  lastDc = block[0];
  // DC difference categories run 0..11. For diff -5: the category is 3 and valueBits gives (-6) &
  // 7 = 2, so the bits are 010.
  int nbits = magnitudeCategory(static_cast<unsigned>(std::abs(diff)));
  if (nbits > kMaxDcCategory || dc.size[nbits] == 0) return false;
  if (nbits)
    out.put((dc.code[nbits] << nbits) | valueBits(diff, nbits), dc.size[nbits] + nbits);
  else
    out.put(dc.code[0], dc.size[0]);

  // Bit 0 is the DC term, which was already coded above.
  uint64_t mask = nonZeroMask(block) & ~1ULL;
  int prev = 0;
  while (mask) {
    int k = std::countr_zero(mask);
    mask &= mask - 1;
    // With prev 2 and k 20 the run is 17: one ZRL is written, leaving a run of 1.
    int run = k - prev - 1;
    prev = k;
    while (run > 15) {
      if (ac.size[kZrl] == 0) return false;
      out.put(ac.code[kZrl], ac.size[kZrl]);
      run -= 16;
    }
    int v = block[kZigzagToNatural[k]];
    int cat = magnitudeCategory(static_cast<unsigned>(std::abs(v)));
    if (cat > kMaxAcCategory) return false;
    int sym = (run << 4) | cat;
    int len = ac.size[sym];
    if (len == 0) return false;
    out.put((ac.code[sym] << cat) | valueBits(v, cat), len + cat);
  }
  // A block whose last non-zero term is coefficient 63 needs no end-of-block.
  if (prev != 63) {
    if (ac.size[kEob] == 0) return false;
    out.put(ac.code[kEob], ac.size[kEob]);
  }
  return true;
}
}  // namespace

bool encodeSequentialBlock(const int16_t* block, int& lastDc, const DerivedTable& dc,
                           const DerivedTable& ac, BitWriter& writer) {
  BitWriter out = writer;  // in registers for the block (see BitWriter)
  bool ok = codeBlock(block, lastDc, dc, ac, out);
  writer = out;
  return ok;
}

bool countSequentialBlock(const int16_t* block, int& lastDc, SymbolCounts& dc, SymbolCounts& ac) {
  int diff = block[0] - lastDc;
  lastDc = block[0];
  int nbits = magnitudeCategory(static_cast<unsigned>(std::abs(diff)));
  if (nbits > kMaxDcCategory) return false;
  ++dc[nbits];

  uint64_t mask = nonZeroMask(block) & ~1ULL;
  int prev = 0;
  while (mask) {
    int k = std::countr_zero(mask);
    mask &= mask - 1;
    int run = k - prev - 1;
    prev = k;
    while (run > 15) {
      ++ac[kZrl];
      run -= 16;
    }
    int cat = magnitudeCategory(static_cast<unsigned>(std::abs(block[kZigzagToNatural[k]])));
    if (cat > kMaxAcCategory) return false;
    ++ac[(run << 4) | cat];
  }
  if (prev != 63) ++ac[kEob];
  return true;
}

}  // namespace fnw
