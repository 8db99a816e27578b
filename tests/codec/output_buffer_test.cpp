// The output buffer handing its bytes on in pieces while the header writers
// and the bit writer fill it: the same stream arrives as an undrained buffer
// would hold, in a bounded amount of memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "codec/bit_writer.h"
#include "codec/output_buffer.h"

namespace fnw {
namespace {

struct CollectingByteSink final : ByteSink {
  bool write(const uint8_t* data, std::size_t size) override {
    ++calls;
    if (calls == failAtCall) return false;
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  std::vector<uint8_t> bytes;
  int calls = 0;
  int failAtCall = 0;  // 0: never fails
};

// Writes a pseudo-random mix of header bytes and entropy-coded bursts (with
// many 0xFF bytes, so that stuffing meets every position) into `out`,
// calling `check` after every step.
template <class Check>
void writeMix(OutputBuffer& out, unsigned seed, int steps, Check check) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> payload(3000);
  for (uint8_t& b : payload) b = static_cast<uint8_t>(rng());
  for (int step = 0; step < steps; ++step) {
    switch (rng() % 5) {
      case 0: out.put(static_cast<uint8_t>(rng())); break;
      case 1: out.put16(static_cast<uint16_t>(rng())); break;
      case 2: out.marker(static_cast<uint8_t>(0xC0 + rng() % 0x3F)); break;
      case 3: out.append(payload.data(), rng() % payload.size()); break;
      default: {
        BitWriter w(out);
        const int puts = static_cast<int>(rng() % 4000);
        for (int i = 0; i < puts; ++i) {
          int len = 1 + static_cast<int>(rng() % 32);
          uint32_t v = (rng() % 3 == 0) ? 0xFFFFFFFFu : rng();
          if (len < 32) v &= (1u << len) - 1;
          w.put(v, len);
          if (rng() % 500 == 0) {
            w.flushToByte();
            w.marker(static_cast<uint8_t>(0xD0 + rng() % 8));
          }
        }
        w.flushToByte();
        w.finish();
      }
    }
    check();
  }
}

TEST(OutputBufferDrain, BytesArriveInOrderWhateverTheThreshold) {
  OutputBuffer whole;
  std::vector<std::size_t> sizes;
  writeMix(whole, 5, 300, [&] { sizes.push_back(whole.size()); });
  ASSERT_GT(whole.size(), 400000u);
  ASSERT_TRUE(whole.drain());  // nothing to hand on: keeps its bytes
  ASSERT_EQ(whole.bytes().size(), whole.size());

  // Thresholds far below one burst of the bit writer (16 bytes), about one
  // burst, and above the whole stream.
  const std::size_t thresholds[] = {1, 2, 15, 16, 17, 1000, 65536, std::numeric_limits<std::size_t>::max()};
  for (std::size_t threshold : thresholds) {
    SCOPED_TRACE(threshold);
    CollectingByteSink sink;
    OutputBuffer out;
    out.drainTo(&sink, threshold);
    std::size_t step = 0;
    writeMix(out, 5, 300, [&] {
      ASSERT_EQ(out.size(), sizes[step++]);  // size() counts the drained bytes too
      ASSERT_EQ(out.size(), sink.bytes.size() + out.bytes().size());
    });
    EXPECT_TRUE(out.drain());
    EXPECT_TRUE(out.bytes().empty());
    EXPECT_EQ(out.size(), whole.size());
    EXPECT_TRUE(sink.bytes == whole.bytes());
    if (threshold < 10000) {
      EXPECT_GT(sink.calls, 10);
    }
  }
}

// A drained buffer's memory stays near the threshold however long the
// stream: that is its purpose.
TEST(OutputBufferDrain, MemoryStaysNearTheThreshold) {
  const std::size_t threshold = 16384;
  CollectingByteSink sink;
  OutputBuffer out;
  out.drainTo(&sink, threshold);
  out.reserve(std::size_t{1} << 26);  // a reserve for the whole stream is cut down
  std::size_t most = 0;
  writeMix(out, 9, 300, [&] { most = std::max(most, out.bytes().capacity()); });
  EXPECT_GT(out.size(), 20 * threshold);
  EXPECT_LE(most, 2 * threshold);
}

// A sink that fails is not called again; the buffer keeps counting, drops
// what follows, and says so.
TEST(OutputBufferDrain, FailedSinkIsRememberedAndNotCalledAgain) {
  CollectingByteSink sink;
  sink.failAtCall = 3;
  OutputBuffer out;
  out.drainTo(&sink, 1000);
  std::size_t most = 0;
  writeMix(out, 11, 200, [&] { most = std::max(most, out.bytes().capacity()); });
  EXPECT_TRUE(out.drainFailed());
  EXPECT_FALSE(out.drain());
  EXPECT_EQ(sink.calls, 3);
  EXPECT_GT(out.size(), 100000u);
  EXPECT_LT(most, 10000u);
}

}  // namespace
}  // namespace fnw
