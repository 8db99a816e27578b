// The growable buffer a pass writes its new stream into. Held whole in memory,
// or, with a sink attached, handed on in pieces whenever the held part grows
// past a threshold, so that a pass to a file never holds the whole stream.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace fnw {

// Where a drained buffer's bytes go, in order.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // False when the bytes could not be taken; the sink keeps the reason.
  virtual bool write(const uint8_t* data, std::size_t size) = 0;
};

// Room to write straight into the held bytes: [p, end).
struct ByteSpan {
  uint8_t* p;
  uint8_t* end;
};

// Lengthens `bytes` to at least used + need bytes (by half at least) and
// returns the room after the first `used`.
inline ByteSpan growBytes(std::vector<uint8_t>& bytes, std::size_t used, std::size_t need) {
  std::size_t size = bytes.size();
  std::size_t want = used + need;
  if (want < size + size / 2) want = size + size / 2;
  bytes.resize(want);  // may throw std::bad_alloc; the frame writer reports it
  return {bytes.data() + used, bytes.data() + bytes.size()};
}

class OutputBuffer {
 public:
  static constexpr std::size_t kDefaultDrainThreshold = std::size_t{1} << 20;

  // From now on, whenever more than `threshold` bytes are held (at least 1),
  // they go to `sink` and the buffer starts again from empty. A sink that
  // fails is not called again; the bytes after it are counted and dropped,
  // and drainFailed() tells.
  void drainTo(ByteSink* sink, std::size_t threshold = kDefaultDrainThreshold) {
    sink_ = sink;
    threshold_ = std::clamp<std::size_t>(threshold, 1, std::numeric_limits<std::size_t>::max() / 4);
    drainIfDue();
  }

  // With a sink, a stream of any length needs only about the threshold.
  void reserve(std::size_t n) { bytes_.reserve(sink_ ? std::min(n, threshold_ + kSlack) : n); }
  void put(uint8_t b) {
    bytes_.push_back(b);
    drainIfDue();
  }
  void put16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    bytes_.push_back(static_cast<uint8_t>(v));
    drainIfDue();
  }
  void append(const uint8_t* p, std::size_t n) {
    bytes_.insert(bytes_.end(), p, p + n);
    drainIfDue();
  }
  void marker(uint8_t code) {
    bytes_.push_back(0xFF);
    bytes_.push_back(code);
    drainIfDue();
  }

  // Hands every held byte to the sink. True when the sink has taken every
  // byte so far (and always without a sink, which keeps its bytes).
  bool drain() {
    if (!sink_) return true;
    handOver(bytes_.size());
    bytes_.clear();
    return !drainFailed_;
  }
  bool drainFailed() const { return drainFailed_; }
  bool draining() const { return sink_ != nullptr; }

  // Every byte produced, drained ones included.
  std::size_t size() const { return drained_ + bytes_.size(); }
  // The bytes held: the whole stream unless a sink is attached.
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }
  std::vector<uint8_t> take() { return std::move(bytes_); }

  // For a writer that stores straight into bytes() (see BitWriter), whose
  // first `used` bytes are written and the rest is spare room: at least
  // `need` bytes of room after the written ones. Drains the written ones
  // first when they are past the threshold, so a drained buffer stops
  // growing at about the threshold.
  ByteSpan room(std::size_t used, std::size_t need) {
    if (sink_ && used > threshold_) {
      handOver(used);
      used = 0;
    }
    if (bytes_.size() - used >= need) return {bytes_.data() + used, bytes_.data() + bytes_.size()};
    if (sink_) {
      // By halves as without a sink, but no further than the buffer needs
      // to hold the threshold.
      std::size_t size = bytes_.size();
      std::size_t want = std::max(used + need, std::min(size + size / 2, threshold_ + kSlack));
      bytes_.resize(want);
      return {bytes_.data() + used, bytes_.data() + bytes_.size()};
    }
    return growBytes(bytes_, used, need);
  }

 private:
  static constexpr std::size_t kSlack = 64;

  void drainIfDue() {
    if (sink_ && bytes_.size() > threshold_) drain();
  }

  // The first `n` held bytes go to the sink; the caller reuses the space.
  void handOver(std::size_t n) {
    if (n == 0) return;
    if (!drainFailed_ && !sink_->write(bytes_.data(), n)) drainFailed_ = true;
    drained_ += n;
  }

  std::vector<uint8_t> bytes_;
  ByteSink* sink_ = nullptr;
  std::size_t threshold_ = kDefaultDrainThreshold;
  std::size_t drained_ = 0;
  bool drainFailed_ = false;
};

}  // namespace fnw
