// Decoding tables derived from a DHT table, and symbol decoding.
#pragma once

#include <array>
#include <cstdint>

#include "codec/bit_reader.h"
#include "codec/jpeg_frame.h"

namespace fnw {

struct HuffmanDecoder {
  static constexpr int kLookBits = 9;
  std::array<int32_t, 18> maxcode{};    // largest code of each length, -1 when none
  std::array<int32_t, 17> valoffset{};  // symbol index of a code = valoffset + code
  std::array<uint8_t, 256> symbols{};
  // Codes up to kLookBits long: (length << 8) | symbol; 0 = not in the table.
  std::array<uint16_t, 1 << kLookBits> lookup{};

  // Whole coefficients in one lookup: a code and its magnitude bits that
  // together fit in kFastBits give the value, the zero run before it and the
  // number of bits to consume. length 0 = use the general path.
  static constexpr int kFastBits = 10;
  struct Fast {
    int16_t value;
    uint8_t run;     // AC: zeros before the value (15 for ZRL)
    uint8_t length;  // code length + magnitude bits; 0 = not here
  };
  static constexpr uint8_t kEndOfBlock = 0xFF;  // run of an AC end-of-block
  std::array<Fast, 1 << kFastBits> fast{};

  // Builds the tables; returns false when the table is malformed (codes
  // overflowing their length, or a DC symbol above 15), in which case the
  // tables are still usable.
  bool build(const HuffmanSpec& spec, bool isDc);

  int decodeSlow(BitReader& br, ReaderContext& ctx) const;

  // Decodes one symbol.
  int decode(BitReader& br, ReaderContext& ctx) const {
    if (br.bitsAvailable() < 16) br.fill();
    uint32_t entry = lookup[br.peek(kLookBits)];
    int len = static_cast<int>(entry >> 8);
    if (len != 0 && len <= br.bitsAvailable()) {
      br.skip(len);
      return static_cast<int>(entry & 0xFF);
    }
    return decodeSlow(br, ctx);
  }
};

// T.81 EXTEND: s magnitude bits to a signed value.
inline int extendValue(uint32_t v, int s) {
  return static_cast<int>(v) < (1 << (s - 1)) ? static_cast<int>(v) - (1 << s) + 1 : static_cast<int>(v);
}

}  // namespace fnw
