// Bit-level reading of entropy-coded data: byte unstuffing, stopping at
// markers, zero bits supplied (with warning 228) once the data has run out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/reader_context.h"
#include "res/string_table.h"

namespace fnw {

class BitReader {
 public:
  explicit BitReader(ReaderContext& ctx) : ctx_(ctx) {}

  // Clears the buffer and the per-scan flags (start of a scan).
  void resetForScan() {
    buf_ = 0;
    bits_ = 0;
    padded_ = false;
    exhausted_ = false;
    insufficient = false;
    warned_ = false;
  }

  // Brings as many bytes into the buffer as fit, stopping at a marker.
  void fill() {
    const std::size_t pos = ctx_.pos;
    if (bits_ <= 56 && ctx_.pendingMarker == 0 && ctx_.end - pos >= 8) {
      // Fast path, small enough to inline into the decode loops: eight
      // bytes none of which is 0xFF need no unstuffing.
      uint64_t w;
      std::memcpy(&w, ctx_.data + pos, 8);
      const uint64_t x = ~w;
      if (((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) == 0) {
        w = __builtin_bswap64(w);
        const int nbytes = (64 - bits_) >> 3;
        const int newBits = bits_ + 8 * nbytes;
        uint64_t add = w >> bits_;
        if (newBits < 64) add &= ~((uint64_t{1} << (64 - newBits)) - 1);
        buf_ |= add;
        bits_ = newBits;
        ctx_.pos = pos + static_cast<std::size_t>(nbytes);
        return;
      }
    }
    fillBytewise();
  }

  // Byte by byte: stuffed bytes, fill bytes, markers and the end of the data.
  [[gnu::noinline]] void fillBytewise() {
    const uint8_t* data = ctx_.data;
    std::size_t pos = ctx_.pos;
    const std::size_t end = ctx_.end;
    while (bits_ <= 56) {
      if (ctx_.pendingMarker != 0) break;
      if (pos >= end) {
        exhausted_ = true;
        break;
      }
      uint32_t b = data[pos];
      if (b == 0xFF) {
        std::size_t q = pos + 1;
        while (q < end && data[q] == 0xFF) ++q;
        if (q >= end) {
          pos = end;
          exhausted_ = true;
          break;
        }
        if (data[q] != 0) {
          ctx_.pendingMarker = data[q];
          pos = q + 1;
          break;
        }
        pos = q + 1;
      } else {
        ++pos;
      }
      buf_ |= static_cast<uint64_t>(b) << (56 - bits_);
      bits_ += 8;
    }
    ctx_.pos = pos;
  }

  // Makes sure n (<= 32) bits are available, supplying zeros past the data.
  void ensure(int n) {
    if (bits_ >= n) return;
    fill();
    if (bits_ >= n) return;
    shortage();
  }

  uint32_t peek(int n) const { return static_cast<uint32_t>(buf_ >> (64 - n)); }
  void skip(int n) {
    buf_ <<= n;
    bits_ -= n;
  }
  int bitsAvailable() const { return bits_; }

  uint32_t getBits(int n) {
    if (n == 0) return 0;
    ensure(n);
    uint32_t v = peek(n);
    skip(n);
    return v;
  }
  int getBit() { return static_cast<int>(getBits(1)); }

  // Whole bytes left unread in the buffer at a restart or at the end of a
  // scan; they are data the decode never used.
  std::size_t discardBuffered() {
    std::size_t whole = padded_ ? 0 : static_cast<std::size_t>(bits_ / 8);
    buf_ = 0;
    bits_ = 0;
    padded_ = false;
    return whole;
  }

  bool exhausted() const { return exhausted_ && ctx_.pendingMarker == 0; }

  bool insufficient = false;

 private:
  void shortage() {
    if (!warned_) {
      warned_ = true;
      ctx_.setError(msg::kDataInterrupted);
    }
    insufficient = true;
    padded_ = true;
    bits_ = 64;  // the buffer's low bits are zeros already
  }

  ReaderContext& ctx_;
  uint64_t buf_ = 0;  // next bit is bit 63
  int bits_ = 0;
  bool padded_ = false;
  bool exhausted_ = false;
  bool warned_ = false;
};

}  // namespace fnw
