// Coding on several threads must not change a single byte: a sequential scan
// cut into pieces of MCU rows (each with the DC predictions and restart state
// at its start, joined at any bit position with the stuffing redone), and
// progressive scans coded side by side, against the same job on one thread,
// whose output the oracle tests hold to jpegtran's.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "codec/bit_writer.h"
#include "codec/frame_writer.h"
#include "synthetic_blocks.h"

namespace fnw {
namespace {

using test::ComponentLayout;
using test::SyntheticPicture;

struct CollectingBytes final : ByteSink {
  bool write(const uint8_t* data, std::size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  std::vector<uint8_t> bytes;
};

// The stream of a job, with the output drained in small pieces when
// `drainEvery` is set; empty with the code in `errorCode` on failure.
std::vector<uint8_t> encode(const EncodeJob& job, int* errorCode = nullptr, std::size_t drainEvery = 0) {
  OutputBuffer out;
  CollectingBytes sink;
  if (drainEvery) out.drainTo(&sink, drainEvery);
  int code = 0;
  const bool ok = writeFrameAndScans(job, out, code);
  if (errorCode) *errorCode = code;
  if (!ok) return {};
  if (!drainEvery) return out.take();
  EXPECT_TRUE(out.drain());
  return sink.bytes;
}

EncodeOptions withThreads(EncodeOptions o, int threads, int minBlocksPerChunk) {
  o.threads = threads;
  o.minBlocksPerChunk = minBlocksPerChunk;
  return o;
}

// --- The join itself --------------------------------------------------------

// Bits mostly 1, so that many bytes come out 0xFF wherever the pieces fall.
std::vector<int> denseBits(std::mt19937& rng, int n) {
  std::vector<int> bits(static_cast<std::size_t>(n));
  for (int& b : bits) b = rng() % 10 != 0;
  return bits;
}

// Puts `bits` in runs of 1..32.
void putAll(BitWriter& w, const std::vector<int>& bits, std::mt19937& rng) {
  for (std::size_t i = 0; i < bits.size();) {
    const std::size_t n = std::min<std::size_t>(bits.size() - i, 1 + rng() % 32);
    uint32_t v = 0;
    for (std::size_t k = 0; k < n; ++k) v = v << 1 | static_cast<uint32_t>(bits[i + k]);
    w.put(v, static_cast<int>(n));
    i += n;
  }
}

TEST(BitWriterJoin, PiecesCodedApartGiveTheStuffedStreamOfAllTheirBits) {
  std::mt19937 rng(7);
  for (int prefix = 0; prefix <= 17; ++prefix) {
    for (int trial = 0; trial < 20; ++trial) {
      SCOPED_TRACE("prefix " + std::to_string(prefix) + " trial " + std::to_string(trial));
      std::vector<std::vector<int>> pieces{denseBits(rng, prefix)};
      for (int p = 0; p < 3; ++p) pieces.push_back(denseBits(rng, static_cast<int>(rng() % 200)));

      std::vector<uint8_t> whole, joined;
      BitWriter one(whole);
      for (const auto& piece : pieces) putAll(one, piece, rng);
      one.flushToByte();
      one.finish();

      BitWriter main(joined);
      putAll(main, pieces[0], rng);
      for (std::size_t p = 1; p < pieces.size(); ++p) {
        std::vector<uint8_t> raw;
        BitWriter apart = BitWriter::unstuffed(raw);
        putAll(apart, pieces[p], rng);
        ASSERT_EQ(apart.finishBits(), pieces[p].size());
        main.appendBits(raw.data(), pieces[p].size());
      }
      main.flushToByte();
      main.finish();
      ASSERT_EQ(joined, whole);
    }
  }
}

// A piece of all 1-bits (and a tail) joined after a whole 0xFF byte and
// after 7 and 9 bits: every byte it makes needs its stuffing, none of which
// it carries, and most of them leave the writer while it is appended.
TEST(BitWriterJoin, StuffsBytesThatBecomeFFOnlyWhenJoined) {
  for (int prefix : {8, 7, 9}) {
    SCOPED_TRACE(prefix);
    std::vector<uint8_t> raw;
    BitWriter apart = BitWriter::unstuffed(raw);
    for (int i = 0; i < 4; ++i) apart.put(0xFFFFFF, 24);
    apart.put(0x5, 3);
    ASSERT_EQ(apart.finishBits(), 99u);
    std::vector<uint8_t> expected(12, 0xFF);  // not stuffed
    expected.push_back(0xA0);                 // the tail from the top
    EXPECT_EQ(raw, expected);

    std::vector<uint8_t> whole, joined;
    BitWriter one(whole), main(joined);
    one.put((1u << prefix) - 1, prefix);
    main.put((1u << prefix) - 1, prefix);
    for (int i = 0; i < 4; ++i) one.put(0xFFFFFF, 24);
    one.put(0x5, 3);
    main.appendBits(raw.data(), 99);
    one.flushToByte();
    main.flushToByte();
    one.finish();
    main.finish();
    EXPECT_EQ(joined, whole);
  }
}

// --- Whole streams ------------------------------------------------------------

struct PictureCase {
  const char* name;
  ColourType colourSpace;
  std::vector<ComponentLayout> layout;
  int width, height;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

std::vector<PictureCase> pictureCases() {
  const std::vector<ComponentLayout> grey{{1, 1, 1, 0, 0, 0}};
  return {
      // Odd sizes give dummy blocks at the right and bottom of every MCU
      // row, the last of which sets the DC prediction of the next piece.
      {"YCbCr420_127x93", ColourType::YCbCr, test::ycbcrLayout(2, 2), 127, 93},
      {"YCbCr420_33x17", ColourType::YCbCr, test::ycbcrLayout(2, 2), 33, 17},
      {"YCbCr420_1Row", ColourType::YCbCr, test::ycbcrLayout(2, 2), 200, 16},
      {"YCbCr422_127x93", ColourType::YCbCr, test::ycbcrLayout(2, 1), 127, 93},
      {"YCbCr440_127x93", ColourType::YCbCr, test::ycbcrLayout(1, 2), 127, 93},
      {"YCbCr411_127x93", ColourType::YCbCr, test::ycbcrLayout(4, 1), 127, 93},
      {"YCbCr444_61x45", ColourType::YCbCr, test::ycbcrLayout(1, 1), 61, 45},
      {"YCbCr444_1x1", ColourType::YCbCr, test::ycbcrLayout(1, 1), 1, 1},
      // One component: the rows are block rows.
      {"Grey_61x45", ColourType::Grey, grey, 61, 45},
      {"Grey_1Row", ColourType::Grey, grey, 61, 8},
      {"Grey2x2_61x45", ColourType::Grey, {{1, 2, 2, 0, 0, 0}}, 61, 45},
      {"RGB_41x23", ColourType::RGB, {{82, 1, 1, 0, 0, 0}, {71, 1, 1, 0, 0, 0}, {66, 1, 1, 0, 0, 0}}, 41, 23},
      {"CMYK_35x19", ColourType::CMYK,
       {{67, 1, 1, 0, 0, 0}, {77, 1, 1, 0, 0, 0}, {89, 1, 1, 0, 0, 0}, {75, 1, 1, 0, 0, 0}}, 35, 19},
      {"YCCK_50x37", ColourType::YCCK,
       {{1, 2, 2, 0, 0, 0}, {2, 1, 1, 1, 1, 1}, {3, 1, 1, 1, 1, 1}, {4, 2, 2, 0, 0, 0}}, 50, 37},
      {"Other_30x30", ColourType::Unrecognised, {{0, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}}, 30, 30},
  };
}

struct OptionCase {
  const char* name;
  EncodeOptions options;
};

const OptionCase kOptionCases[] = {
    {"plain", {false, false, true, false}},
    {"optimise", {true, false, true, false}},
    {"restart", {false, false, true, true}},
    {"restart+optimise", {true, false, true, true}},
    {"progressive", {false, true, true, false}},
    {"progressive without successive approximation", {false, true, false, false}},
    {"progressive+restart", {false, true, true, true}},
};

struct Split {
  int threads;
  int minBlocksPerChunk;
  std::size_t drainEvery;  // 0: the output is held whole
};

// Every option coded with each split against one thread.
void expectSameBytesAsOneThread(const SyntheticPicture& pic, const std::vector<Split>& splits) {
  for (const OptionCase& o : kOptionCases) {
    SCOPED_TRACE(o.name);
    const std::vector<uint8_t> single = encode(pic.job(withThreads(o.options, 1, 1)));
    ASSERT_FALSE(single.empty());
    for (const Split& sp : splits) {
      SCOPED_TRACE("threads " + std::to_string(sp.threads) + ", pieces of " +
                   std::to_string(sp.minBlocksPerChunk) + " blocks or more, drained every " +
                   std::to_string(sp.drainEvery));
      ASSERT_TRUE(encode(pic.job(withThreads(o.options, sp.threads, sp.minBlocksPerChunk)), nullptr,
                         sp.drainEvery) == single);
    }
  }
}

class ThreadedCoding : public ::testing::TestWithParam<PictureCase> {};

// 2, 3 and 4 threads, pieces as small as one MCU row and of a middling size;
// and pieces joined into an output that drains to a file as it grows.
TEST_P(ThreadedCoding, SameBytesAsOneThread) {
  const PictureCase& c = GetParam();
  SyntheticPicture pic(c.width, c.height, c.colourSpace, c.layout, 99);
  expectSameBytesAsOneThread(pic, {{2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {2, 100, 0}, {3, 100, 0}, {4, 100, 0},
                                   {4, 1, 61}, {3, 1, 1000}});
}

INSTANTIATE_TEST_SUITE_P(Pictures, ThreadedCoding, ::testing::ValuesIn(pictureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Many pieces of one block row each put the joins at many bit positions, with
// every block of some rows at the limits of its categories (long runs of
// 1-bits, so 0xFF bytes on both sides of a join).
TEST(ThreadedCodingJoins, ManyPiecesOfOneRowEach) {
  SyntheticPicture pic(8 * 5, 8 * 64, ColourType::Grey, {{1, 1, 1, 0, 0, 0}}, 3);
  BlockArray& a = pic.plane(0);
  for (int row = 0; row < 64; row += 3)
    for (int col = 0; col < 5; ++col) {
      int16_t* b = a.block(row, col);
      for (int k = 0; k < 64; ++k) b[k] = static_cast<int16_t>((k + col) % 2 ? 1023 : 511);
    }
  expectSameBytesAsOneThread(pic, {{64, 1, 0}});
}

// A block no table can code fails the pass with code 13 whichever piece it
// is in, and no matter how the others end.
TEST(ThreadedCodingErrors, UncodableBlockInAnyPieceFailsThePass) {
  for (int row : {0, 5, 11}) {
    SCOPED_TRACE("block row " + std::to_string(row));
    SyntheticPicture pic(8 * 7, 8 * 12, ColourType::Grey, {{1, 1, 1, 0, 0, 0}}, 11);
    pic.plane(0).block(row, 3)[9] = 32767;  // beyond any AC table, even shifted by 2
    for (const OptionCase& o : kOptionCases) {
      SCOPED_TRACE(o.name);
      for (int threads : {1, 4}) {
        int code = 0;
        EXPECT_TRUE(encode(pic.job(withThreads(o.options, threads, 1)), &code).empty());
        EXPECT_EQ(code, 13);
      }
    }
  }
}

}  // namespace
}  // namespace fnw
