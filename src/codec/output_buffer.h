// The growable in-memory buffer a pass writes its new stream into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fnw {

class OutputBuffer {
 public:
  void reserve(std::size_t n) { bytes_.reserve(n); }
  void put(uint8_t b) { bytes_.push_back(b); }
  void put16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    bytes_.push_back(static_cast<uint8_t>(v));
  }
  void append(const uint8_t* p, std::size_t n) { bytes_.insert(bytes_.end(), p, p + n); }
  void marker(uint8_t code) {
    bytes_.push_back(0xFF);
    bytes_.push_back(code);
  }
  std::size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace fnw
