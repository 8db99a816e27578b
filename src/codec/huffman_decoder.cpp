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
  br.skip(16);
  ctx.setError(msg::kHuffmanCode);
  return 0;
}

}  // namespace fnw
