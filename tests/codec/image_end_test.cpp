// Where a file's picture ends, and the bytes after it taken off the stream.
#include "codec/image_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/jpeg_segments.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::fixture;
using test::readFile;

std::vector<uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(static_cast<uint8_t>(b));
  return out;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// SOI; an APP1 whose payload holds an embedded SOI..EOI (as an Exif
// thumbnail does); a scan whose data has stuffed FF 00, a restart marker and
// fill bytes before EOI.
const std::vector<uint8_t> kPicture =
    bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x08, 0xFF, 0xD8, 0x00, 0xFF, 0xD9, 0x00, 0xFF, 0xDA,
           0x00, 0x02, 0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD3, 0x56, 0xFF, 0xFF, 0xD9});

TEST(ImageEnd, FollowsSegmentsAndScanData) {
  EXPECT_EQ(imageEnd(kPicture.data(), kPicture.size()), kPicture.size());
  const std::vector<uint8_t> trailing = kPicture + bytes({1, 2, 0xFF, 0xD9});
  EXPECT_EQ(imageEnd(trailing.data(), trailing.size()), kPicture.size());
}

TEST(ImageEnd, NoEndForStreamsThatDoNotReachOne) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"no SOI", bytes({0x00, 0xD8, 0xFF, 0xD9})},
      {"segment past the end", bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x40, 0x00, 0xFF, 0xD9})},
      {"segment length below 2", bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x01, 0xFF, 0xD9})},
      {"second SOI first", bytes({0xFF, 0xD8, 0xFF, 0xD8, 0xFF, 0xD9})},
      {"scan without end", bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x12, 0x34})},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(imageEnd(c.data.data(), c.data.size()), 0u);
  }
}

TEST(ImageEnd, TrailerTakenOffAFreshlyReadFile) {
  const std::vector<uint8_t> added = bytes({0xFF, 0xD9});  // what the open path appends
  struct Case {
    const char* what;
    std::vector<uint8_t> after;   // bytes of the file after the picture
    std::vector<uint8_t> kept;    // the trailer expected
  } cases[] = {
      {"none", {}, {}},
      {"data", bytes({'f', 't', 'y', 'p', 0, 0xFF, 0xD9, 7}), bytes({'f', 't', 'y', 'p', 0, 0xFF, 0xD9, 7})},
      {"zero padding", std::vector<uint8_t>(300, 0x00), {}},
      {"FF padding", std::vector<uint8_t>(5, 0xFF), {}},
      {"one byte", bytes({0x42}), bytes({0x42})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> buffer = kPicture + c.after + added;
    std::vector<uint8_t> trailer = bytes({9, 9});  // replaced, never added to
    takeTrailer(buffer, trailer);
    EXPECT_EQ(trailer, c.kept);
    EXPECT_EQ(buffer, c.after.empty() ? kPicture + added : kPicture);
  }
}

TEST(ImageEnd, CutShortFileKeepsItsAddedEnd) {
  // No EOI of its own: the added FF D9 ends the picture; nothing is a trailer.
  std::vector<uint8_t> buffer(kPicture.begin(), kPicture.end() - 4);
  buffer = buffer + bytes({0xFF, 0xD9});
  const std::vector<uint8_t> before = buffer;
  std::vector<uint8_t> trailer;
  takeTrailer(buffer, trailer);
  EXPECT_TRUE(trailer.empty());
  EXPECT_EQ(buffer, before);
}

TEST(ImageEnd, RealFilesEndWhereTheirLastByteIs) {
  // Progressive scans, restart intervals, an Exif block.
  for (const char* name : {"s2x2_prog.jpg", "s2x1_rst1.jpg", "exif_o6_date.jpg", "grey_127x93.jpg"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> f = readFile(fixture(name));
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(imageEnd(f.data(), f.size()), f.size());
    const std::vector<uint8_t> withData = f + bytes({'M', 'P', 4});
    EXPECT_EQ(imageEnd(withData.data(), withData.size()), f.size());
  }
}

}  // namespace
}  // namespace fnw
