#include "codec/huffman_decoder.h"

#include "res/string_table.h"

namespace fnw {

bool HuffmanDecoder::build(const HuffmanSpec& spec, bool isDc) {
  bool ok = true;
  symbols = spec.symbols;
  lookup.fill(0);
  int32_t code = 0;
  int k = 0;
  for (int l = 1; l <= 16; ++l) {
    int n = spec.counts[static_cast<std::size_t>(l)];
    if (n == 0) {
      maxcode[static_cast<std::size_t>(l)] = -1;
      valoffset[static_cast<std::size_t>(l)] = 0;
    } else {
      valoffset[static_cast<std::size_t>(l)] = k - code;
      for (int i = 0; i < n && k < 256; ++i, ++k, ++code) {
        if (l <= kLookBits && code < (1 << l)) {
          int shift = kLookBits - l;
          uint16_t entry = static_cast<uint16_t>((l << 8) | symbols[static_cast<std::size_t>(k)]);
          for (int j = 0; j < (1 << shift); ++j) lookup[static_cast<std::size_t>((code << shift) | j)] = entry;
        }
      }
      maxcode[static_cast<std::size_t>(l)] = code - 1;
    }
    if (code > (1 << l)) ok = false;  // more codes than the length can hold
    code <<= 1;
  }
  maxcode[17] = 0x7FFFFFFF;

  // Fast table: for every kFastBits-bit window, the coefficient it starts with.
  fast.fill(Fast{0, 0, 0});
  for (int w = 0; w < (1 << kFastBits); ++w) {
    uint16_t e = lookup[static_cast<std::size_t>(w >> (kFastBits - kLookBits))];
    int len = e >> 8;
    if (len == 0) continue;
    int sym = e & 0xFF;
    int s = isDc ? sym : (sym & 15);
    int r = isDc ? 0 : (sym >> 4);
    if (s > 15) continue;
    if (!isDc && s == 0) {
      // End of block, or a run of sixteen zeros.
      fast[static_cast<std::size_t>(w)] = Fast{0, static_cast<uint8_t>(r == 15 ? 15 : kEndOfBlock), static_cast<uint8_t>(len)};
      continue;
    }
    if (len + s > kFastBits) continue;
    int value = 0;
    if (s) {
      uint32_t bits = static_cast<uint32_t>(w >> (kFastBits - len - s)) & ((1u << s) - 1);
      value = extendValue(bits, s);
    }
    fast[static_cast<std::size_t>(w)] = Fast{static_cast<int16_t>(value), static_cast<uint8_t>(r), static_cast<uint8_t>(len + s)};
  }
  if (isDc) {
    for (int i = 0; i < k; ++i)
      if (symbols[static_cast<std::size_t>(i)] > 15) ok = false;
  }
  return ok;
}

int HuffmanDecoder::decodeSlow(BitReader& br, ReaderContext& ctx) const {
  for (int l = 1; l <= 16; ++l) {
    br.ensure(l);
    int32_t code = static_cast<int32_t>(br.peek(l));
    if (code <= maxcode[static_cast<std::size_t>(l)]) {
      br.skip(l);
      int idx = valoffset[static_cast<std::size_t>(l)] + code;
      return (idx >= 0 && idx < 256) ? symbols[static_cast<std::size_t>(idx)] : 0;
    }
  }
  // No code of 16 bits or fewer matched, but the code is taken to be invalid
  // only once its 17th bit has been read: those 17 bits are gone, so that
  // the damaged data that follows decodes from the same bit as in the
  // reference decoder.
  br.ensure(17);
  br.skip(17);
  ctx.setError(msg::kHuffmanCode);
  return 0;
}

}  // namespace fnw
