// Bit-level writer of entropy-coded data. Bits gather in a 64-bit word that
// goes out eight bytes at a time; a 0xFF byte is followed by a 0x00 stuffing
// byte. Bytes are written straight into the stream's vector, which is kept
// longer than needed while coding and cut to length by finish(). When the
// vector belongs to an OutputBuffer that drains into a file, running out of
// room drains the written bytes instead of growing the vector.
//
// The writer is small and copyable on purpose: a coder takes a local copy for
// a block and stores it back afterwards, so that the accumulator and the
// write position stay in registers although every byte store could alias.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/output_buffer.h"

namespace fnw {

class BitWriter {
 public:
  // A writer with nowhere to write, for counting passes that never put bits.
  BitWriter() = default;
  explicit BitWriter(std::vector<uint8_t>& bytes) : bytes_(&bytes) {
    ByteSpan s = growBytes(bytes, bytes.size(), kInitialRoom);
    p_ = s.p;
    end_ = s.end;
  }
  // Writes after the bytes the buffer holds. A draining buffer starts with
  // the little room it needs; it keeps the same memory throughout.
  explicit BitWriter(OutputBuffer& out) : bytes_(&out.bytes()), owner_(&out) {
    ByteSpan s = out.room(out.bytes().size(), out.draining() ? kMaxBurst : kInitialRoom);
    p_ = s.p;
    end_ = s.end;
  }

  // A writer into `bytes` without the 0xFF stuffing, for a piece of a scan
  // coded apart from the bits before it: where its bytes fall, and so which
  // of them are 0xFF, is known only once the piece is joined (appendBits).
  static BitWriter unstuffed(std::vector<uint8_t>& bytes) {
    BitWriter w(bytes);
    w.stuff_ = false;
    return w;
  }
  static BitWriter unstuffed(OutputBuffer& out) {
    BitWriter w(out);
    w.stuff_ = false;
    return w;
  }

  // Appends the low n bits of `bits` (1 <= n <= 32); the bits above n must be 0.
  void put(uint32_t bits, int n) {
    if (n < free_) {
      acc_ = (acc_ << n) | bits;
      free_ -= n;
      return;
    }
    int over = n - free_;
    uint64_t word = (acc_ << free_) | (static_cast<uint64_t>(bits) >> over);
    flushWord(word);
    acc_ = bits;  // bits above `over` are stale and get shifted out later
    free_ = 64 - over;
  }

  // Pads the pending bits to a whole byte with 1-bits and writes them out.
  void flushToByte() {
    int pending = 64 - free_;
    if (pending % 8) put((1u << (8 - pending % 8)) - 1, 8 - pending % 8);
    pending = 64 - free_;
    if (pending == 0) return;
    room(kMaxBurst);
    for (int shift = pending - 8; shift >= 0; shift -= 8) {
      uint8_t b = static_cast<uint8_t>(acc_ >> shift);
      *p_++ = b;
      if (b == 0xFF) *p_++ = 0;
    }
    acc_ = 0;
    free_ = 64;
  }

  // Ends an unstuffed writer without padding: the pending bits go out, a last
  // part byte filled from its top, and the vector is cut to the bytes
  // written. Returns the number of bits written (drained ones included).
  std::size_t finishBits() {
    const int pending = 64 - free_;
    room(kMaxBurst);
    for (int shift = pending - 8; shift >= 0; shift -= 8) *p_++ = static_cast<uint8_t>(acc_ >> shift);
    const int rest = pending % 8;
    if (rest) *p_++ = static_cast<uint8_t>(acc_ << (8 - rest));
    acc_ = 0;
    free_ = 64;
    finish();
    const std::size_t written = owner_ ? owner_->size() : bytes_->size();
    return written * 8 - (rest ? 8 - rest : 0);
  }

  // Appends `bitCount` bits that an unstuffed writer produced (finishBits),
  // from the top of data[0] on. They go through put(), so they land at
  // whatever bit position this writer stands and get stuffed where they
  // now form a 0xFF byte.
  void appendBits(const uint8_t* data, std::size_t bitCount) {
    const std::size_t whole = bitCount / 8;
    std::size_t i = 0;
    for (; i + 4 <= whole; i += 4)
      put(static_cast<uint32_t>(data[i]) << 24 | static_cast<uint32_t>(data[i + 1]) << 16 |
              static_cast<uint32_t>(data[i + 2]) << 8 | data[i + 3],
          32);
    for (; i < whole; ++i) put(data[i], 8);
    const int rest = static_cast<int>(bitCount % 8);
    if (rest) put(static_cast<uint32_t>(data[whole] >> (8 - rest)), rest);
  }

  // A marker written between scans' data; the caller pads first.
  void marker(uint8_t code) {
    room(2);
    *p_++ = 0xFF;
    *p_++ = code;
  }

  // Cuts the vector to the bytes written. Pending bits must have been flushed.
  void finish() { bytes_->resize(static_cast<std::size_t>(p_ - bytes_->data())); }

 private:
  static bool hasFF(uint64_t w) {
    uint64_t x = ~w;  // a 0xFF byte of w is a zero byte of x
    return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
  }

  void flushWord(uint64_t w) {
    room(kMaxBurst);
    if (!hasFF(w) || !stuff_) {
      for (int i = 0; i < 8; ++i) p_[i] = static_cast<uint8_t>(w >> (56 - 8 * i));
      p_ += 8;
      return;
    }
    for (int i = 0; i < 8; ++i) {
      uint8_t b = static_cast<uint8_t>(w >> (56 - 8 * i));
      *p_++ = b;
      if (b == 0xFF) *p_++ = 0;
    }
  }

  void room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) moreRoom(n);
  }

  // Out of line, so that put() and flushWord() stay small enough to inline
  // into the coding loops.
  [[gnu::noinline]] void moreRoom(std::size_t n) {
    const std::size_t used = static_cast<std::size_t>(p_ - bytes_->data());
    ByteSpan s = owner_ ? owner_->room(used, n) : growBytes(*bytes_, used, n);
    p_ = s.p;
    end_ = s.end;
  }

  // The most one store can write: a word with every byte stuffed.
  static constexpr std::size_t kMaxBurst = 16;
  static constexpr std::size_t kInitialRoom = 1 << 18;

  std::vector<uint8_t>* bytes_ = nullptr;
  OutputBuffer* owner_ = nullptr;  // null for a plain vector
  uint8_t* p_ = nullptr;
  uint8_t* end_ = nullptr;
  uint64_t acc_ = 0;
  int free_ = 64;
  bool stuff_ = true;
};

}  // namespace fnw
