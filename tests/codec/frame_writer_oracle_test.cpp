// The frame writer against libjpeg-turbo's jpegtran and djpeg: our baseline
// stream of synthetic blocks must decode cleanly, and jpegtran's re-encoding
// of it with -optimize, -progressive and -restart 1 must equal our own
// optimised, progressive and restart output of the same blocks byte for byte.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "codec/frame_writer.h"
#include "synthetic_blocks.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::BlockPattern;
using test::ComponentLayout;
using test::SyntheticPicture;

// SOI, optionally an Adobe segment naming the transform (YCCK needs one to be
// recognised by other decoders), then our frame.
std::vector<uint8_t> encodeFile(const EncodeJob& job, int* errorCode = nullptr) {
  OutputBuffer out;
  out.marker(0xD8);
  if (job.colourSpace == ColourType::YCCK) {
    const uint8_t adobe[] = {0xFF, 0xEE, 0, 14, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 2};
    for (uint8_t b : adobe) out.put(b);
  }
  int code = 0;
  bool ok = writeFrameAndScans(job, out, code);
  if (errorCode) *errorCode = code;
  if (!ok) return {};
  return out.take();
}

// The stream from its first DQT on: what follows the metadata segments.
std::vector<uint8_t> fromFirstTable(const std::vector<uint8_t>& f) {
  std::size_t p = 2;
  while (p + 4 <= f.size() && f[p] == 0xFF && f[p + 1] != 0xDB) p += 2 + (f[p + 2] << 8 | f[p + 3]);
  if (p + 4 > f.size()) return {};
  return std::vector<uint8_t>(f.begin() + static_cast<long>(p), f.end());
}

// jpegtran writes a lone component as 1x1 whatever its factors; the factors
// do not change the coding of a one-component scan, so compare without them.
std::vector<uint8_t> withoutLoneSampling(std::vector<uint8_t> f) {
  for (std::size_t i = 0; i + 11 < f.size(); ++i)
    if (f[i] == 0xFF && (f[i + 1] == 0xC0 || f[i + 1] == 0xC1 || f[i + 1] == 0xC2) && f[i + 9] == 1) {
      f[i + 11] = 0x11;
      break;
    }
  return f;
}

std::vector<uint8_t> jpegtran(const std::string& args, const std::string& in, bool quiet = true) {
  std::string out = in + ".jt.jpg";
  std::string messages;
  EXPECT_EQ(test::run("jpegtran -copy none " + args + " -outfile '" + out + "' '" + in + "' 2>&1", &messages), 0);
  if (quiet) {
    EXPECT_EQ(messages, "");
  }
  return test::readFile(out);
}

// A decoder's complaints go to stderr; a clean stream produces none. djpeg
// converts only known colour spaces; jpegtran decodes any stream fully.
std::string decodeComplaints(const std::string& path, bool knownColours = true) {
  std::string messages;
  std::string tool = knownColours ? "djpeg -bmp" : "jpegtran";
  int rc = test::run(tool + " '" + path + "' 2>&1 >/dev/null", &messages);
  if (rc != 0) messages += " (exit " + std::to_string(rc) + ")";
  return messages;
}

struct LayoutCase {
  const char* name;
  ColourType colourSpace;
  std::vector<ComponentLayout> layout;
  int width, height;
};

std::vector<LayoutCase> layoutCases() {
  std::vector<LayoutCase> cases;
  const std::pair<int, int> samplings[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {4, 1}};
  const std::pair<int, int> sizes[] = {{1, 1}, {127, 93}};
  for (auto [h, v] : samplings)
    for (auto [w, hh] : sizes)
      cases.push_back({"", ColourType::YCbCr, test::ycbcrLayout(h, v), w, hh});
  cases.push_back({"", ColourType::YCbCr, test::ycbcrLayout(2, 2), 33, 17});
  cases.push_back({"", ColourType::YCbCr, test::ycbcrLayout(2, 2), 256, 64});
  cases.push_back({"", ColourType::Grey, {{1, 1, 1, 0, 0, 0}}, 1, 1});
  cases.push_back({"", ColourType::Grey, {{1, 1, 1, 0, 0, 0}}, 61, 45});
  // A lone component with sampling 2x2 still codes one block per MCU.
  cases.push_back({"", ColourType::Grey, {{1, 2, 2, 0, 0, 0}}, 61, 45});
  cases.push_back({"", ColourType::RGB, {{82, 1, 1, 0, 0, 0}, {71, 1, 1, 0, 0, 0}, {66, 1, 1, 0, 0, 0}}, 41, 23});
  cases.push_back({"", ColourType::CMYK,
                   {{67, 1, 1, 0, 0, 0}, {77, 1, 1, 0, 0, 0}, {89, 1, 1, 0, 0, 0}, {75, 1, 1, 0, 0, 0}},
                   35, 19});
  cases.push_back({"", ColourType::YCCK,
                   {{1, 2, 2, 0, 0, 0}, {2, 1, 1, 1, 1, 1}, {3, 1, 1, 1, 1, 1}, {4, 2, 2, 0, 0, 0}},
                   50, 37});
  // Components of no known colour space get the generic scan list.
  cases.push_back({"", ColourType::Unrecognised, {{0, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}}, 30, 30});
  return cases;
}

std::string caseName(const LayoutCase& c) {
  std::string name;
  switch (c.colourSpace) {
    case ColourType::YCbCr: name = "YCbCr"; break;
    case ColourType::Grey: name = "Grey"; break;
    case ColourType::RGB: name = "RGB"; break;
    case ColourType::CMYK: name = "CMYK"; break;
    case ColourType::YCCK: name = "YCCK"; break;
    default: name = "Other"; break;
  }
  name += "_" + std::to_string(c.layout[0].h) + "x" + std::to_string(c.layout[0].v) + "_" +
          std::to_string(c.width) + "x" + std::to_string(c.height);
  return name;
}

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << caseName(c); }

class FrameWriterOracle : public ::testing::TestWithParam<LayoutCase> {
 protected:
  void SetUp() override {
    if (!test::haveTool("jpegtran") || !test::haveTool("djpeg")) GTEST_SKIP() << "libjpeg-turbo-progs missing";
    dir_ = test::tempDir();
  }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_ + "/" + name;
    test::writeFile(path, bytes);
    return path;
  }
  std::string dir_;
};

TEST_P(FrameWriterOracle, MatchesJpegtranForEveryOutputOption) {
  const LayoutCase& c = GetParam();
  SyntheticPicture pic(c.width, c.height, c.colourSpace, c.layout, 1234);

  std::vector<uint8_t> baseline = encodeFile(pic.job());
  ASSERT_FALSE(baseline.empty());
  std::string base = write("base.jpg", baseline);
  EXPECT_EQ(decodeComplaints(base, c.colourSpace != ColourType::Unrecognised), "");

  // Standard tables: jpegtran copies the coefficients into the same bytes.
  EXPECT_EQ(withoutLoneSampling(fromFirstTable(jpegtran("", base))),
            withoutLoneSampling(fromFirstTable(baseline)));

  struct Variant {
    const char* args;
    EncodeOptions options;
  };
  const Variant variants[] = {
      {"-optimize", {true, false, true, false}},
      {"-progressive", {false, true, true, false}},
      {"-restart 1", {false, false, true, true}},
      {"-optimize -restart 1", {true, false, true, true}},
      {"-progressive -restart 1", {true, true, true, true}},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.args);
    std::vector<uint8_t> ours = encodeFile(pic.job(v.options));
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(decodeComplaints(write("ours.jpg", ours), c.colourSpace != ColourType::Unrecognised), "");
    EXPECT_TRUE(withoutLoneSampling(fromFirstTable(jpegtran(v.args, base))) ==
                withoutLoneSampling(fromFirstTable(ours)));
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FrameWriterOracle, ::testing::ValuesIn(layoutCases()),
                         [](const auto& info) { return caseName(info.param); });

class FrameWriterDecodes : public FrameWriterOracle {};

// The YCbCr list without successive approximation has no counterpart in
// jpegtran: its output must carry the same coefficients, which jpegtran
// shows by re-encoding both streams identically.
TEST_F(FrameWriterDecodes, SpectralSelectionOnlyKeepsTheCoefficients) {
  for (auto [h, v] : {std::pair{2, 2}, std::pair{1, 1}, std::pair{4, 1}}) {
    SyntheticPicture pic(99, 77, ColourType::YCbCr, test::ycbcrLayout(h, v), 99);
    std::string base = write("base.jpg", encodeFile(pic.job()));
    for (bool restart : {false, true}) {
      std::string prog = write("prog.jpg", encodeFile(pic.job({false, true, false, restart})));
      EXPECT_EQ(decodeComplaints(prog), "");
      EXPECT_EQ(jpegtran("-optimize", prog), jpegtran("-optimize", base));
    }
  }
}

// 32,768 blocks with empty bands: the end-of-band run reaches its limit of
// 32,767 and restarts; a run of category 14 must match jpegtran.
TEST_F(FrameWriterDecodes, LongestEndOfBandRunsMatchJpegtran) {
  SyntheticPicture pic(2048, 1024, ColourType::Grey, {{1, 1, 1, 0, 0, 0}}, 3, BlockPattern::Sparse);
  std::string base = write("base.jpg", encodeFile(pic.job()));
  std::vector<uint8_t> ours = encodeFile(pic.job({false, true, true, false}));
  EXPECT_EQ(fromFirstTable(jpegtran("-progressive", base)), fromFirstTable(ours));
}

// Quantisation values over 255 need 16-bit DQT entries and SOF1.
TEST_F(FrameWriterDecodes, WideQuantisationTableForcesExtendedFrame) {
  SyntheticPicture pic(40, 24, ColourType::YCbCr, test::ycbcrLayout(2, 1), 8);
  pic.quant().values[1][63] = 300;
  std::vector<uint8_t> ours = encodeFile(pic.job());
  std::vector<uint8_t> tail = fromFirstTable(ours);
  ASSERT_GT(tail.size(), 4u);
  // The first table is 8-bit (length 67), the second 16-bit (131), then SOF1.
  EXPECT_EQ((tail[2] << 8) | tail[3], 67);
  ASSERT_GT(tail.size(), 204u);
  EXPECT_EQ(tail[70], 0xDB);
  EXPECT_EQ((tail[71] << 8) | tail[72], 131);
  EXPECT_EQ(tail[73], 0x11);
  EXPECT_EQ(tail[69 + 2 + 131 + 1], 0xC1);
  std::string path = write("wide.jpg", ours);
  EXPECT_EQ(decodeComplaints(path), "");
  // jpegtran cautions that such tables are not baseline, and agrees.
  EXPECT_EQ(fromFirstTable(jpegtran("", path, false)), tail);
}

// Huffman tables 2 and 3 are legal but not baseline: SOF1, same data.
TEST_F(FrameWriterDecodes, TableNumbersAboveOneGiveExtendedFrameWithSameData) {
  SyntheticPicture pic(40, 24, ColourType::YCbCr, test::ycbcrLayout(2, 2), 4);
  EncodeJob plain = pic.job();
  EncodeJob high = pic.job();
  high.components[0].dcTable = 2;
  high.components[0].acTable = 3;
  high.dcTables[2] = high.dcTables[0];
  high.acTables[3] = high.acTables[0];
  std::vector<uint8_t> a = encodeFile(plain), b = encodeFile(high);
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(decodeComplaints(write("high.jpg", b)), "");
  auto sof = [](const std::vector<uint8_t>& f) {
    for (std::size_t i = 2; i + 1 < f.size(); ++i)
      if (f[i] == 0xFF && (f[i + 1] & 0xF0) == 0xC0 && f[i + 1] != 0xC4) return f[i + 1];
    return uint8_t{0};
  };
  EXPECT_EQ(sof(a), 0xC0);
  EXPECT_EQ(sof(b), 0xC1);
  auto data = [](const std::vector<uint8_t>& f) {
    std::size_t sos = 0;
    for (std::size_t i = 2; i + 1 < f.size(); ++i)
      if (f[i] == 0xFF && f[i + 1] == 0xDA) sos = i;
    return std::vector<uint8_t>(f.begin() + static_cast<long>(sos) + 14, f.end());
  };
  EXPECT_EQ(data(a), data(b));
}

}  // namespace
}  // namespace fnw
