// The display decode must give exactly the pixel rows djpeg -bmp writes for
// the same file: same integer IDCT, upsampling and colour equations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/open_picture.h"
#include "test_support.h"

namespace fnw {
namespace {

struct OracleCase {
  const char* file;
  bool grey;
};

std::vector<OracleCase> oracleCases() {
  std::vector<OracleCase> cases;
  // Static so the strings outlive every case: each OracleCase keeps a raw c_str() pointer into
  // this vector, and the list is filled only on the first call.
  static std::vector<std::string> names;
  if (names.empty()) {
    // Five sampling prefixes times six sizes and four variants give 50 names, such as
    // "s2x2_17x9.jpg" or "s4x1_prog.jpg".
    for (const char* s : {"1x1", "2x1", "1x2", "2x2", "4x1"}) {
      for (const char* size : {"1x1", "2x2", "17x9", "33x17", "127x93", "320x240"})
        names.push_back(std::string("s") + s + "_" + size + ".jpg");
      for (const char* v : {"prog", "rst1", "rst1b", "opt"}) names.push_back(std::string("s") + s + "_" + v + ".jpg");
    }
    for (const char* n : {"rgb_127x93.jpg", "rgb_prog.jpg", "q100_320x240.jpg", "q5_320x240.jpg",
                          "noninterleaved.jpg", "im_420.jpg", "im_444_prog.jpg"})
      names.push_back(n);
    for (const char* n : {"grey_1x1.jpg", "grey_17x9.jpg", "grey_127x93.jpg", "grey_320x240.jpg", "grey_prog.jpg"})
      names.push_back(n);
  }
  // rfind at position 0 is a prefix test, so only the "grey_" files get grey set.
  for (const auto& n : names) cases.push_back({n.c_str(), n.rfind("grey", 0) == 0});
  return cases;
}

void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.file; }

class DjpegOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(DjpegOracle, DisplayBitmapIsByteIdenticalToDjpeg) {
  const OracleCase& c = GetParam();
  std::string path = test::fixture(c.file);
  test::Bmp expected = test::djpegBmp(path, c.grey ? "-rgb" : "");
  // A width of 0 means djpeg gave no bitmap, so the comparison below would be meaningless.
  ASSERT_GT(expected.width, 0) << "djpeg could not decode " << path;

  CollectingSink sink;
  OpenImage image;
  ASSERT_TRUE(openPicture(image, path, true, sink));
  // The streamed message is evaluated only when the expectation fails, which is exactly when
  // messages is non-empty, so messages[0] is in range.
  EXPECT_TRUE(sink.messages.empty()) << sink.messages[0];
  ASSERT_EQ(image.bitmap.width, expected.width);
  ASSERT_EQ(image.bitmap.height, expected.height);
  ASSERT_EQ(image.bitmap.bytes.size(), expected.rows.size());
  // The whole-buffer compare is the fast path; the loop only runs to locate and report the first
  // differing byte.
  if (image.bitmap.bytes != expected.rows) {
    std::size_t stride = image.bitmap.stride();
    for (std::size_t i = 0; i < expected.rows.size(); ++i) {
      if (image.bitmap.bytes[i] != expected.rows[i]) {
        // The rows run bottom-up, so the row index counted from the bottom maps back with height -
        // 1 - index; with height 240, a byte in the first stride is picture row 239. FAIL()
        // returns, so only the first difference is reported.
        std::size_t rowFromBottom = i / stride;
        FAIL() << "first difference at picture row " << (expected.height - 1 - static_cast<int>(rowFromBottom))
               << " column " << (i % stride) / 3 << " channel " << (i % stride) % 3 << ": ours "
               << int(image.bitmap.bytes[i]) << ", djpeg " << int(expected.rows[i]);
      }
    }
  }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_',
// e.g. "s2x2_17x9.jpg" becomes "s2x2_17x9_jpg".
INSTANTIATE_TEST_SUITE_P(Fixtures, DjpegOracle, ::testing::ValuesIn(oracleCases()),
                         [](const ::testing::TestParamInfo<OracleCase>& info) {
                           std::string n = info.param.file;
                           for (auto& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace fnw
