// Thumbnails: size, sampled rows and columns, orientation, the reduced
// decoding modes, and the facts shown with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "codec/open_picture.h"
#include "codec/thumbnail.h"
#include "test_support.h"

namespace fnw {
namespace {

TEST(Thumbnail, SizeRules) {
  struct Case {
    int w, h, tw, th;
  };
  const Case cases[] = {{95, 95, 95, 95},   {96, 50, 96, 50},     {192, 96, 96, 48}, {200, 100, 96, 48},
                        {4000, 3000, 96, 72}, {3000, 4000, 72, 96}, {50, 96, 50, 96}, {10, 10, 10, 10},
                        {96, 96, 96, 96},   {1000, 5, 96, 1}};
  for (const auto& c : cases) {
    ThumbnailSize s = thumbnailSize(c.w, c.h);
    EXPECT_EQ(s.width, c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(s.height, c.th) << c.w << "x" << c.h;
  }
}

std::vector<int> sampled(int total, int count) {
  std::vector<uint8_t> m = sampledPositions(total, count);
  std::vector<int> out;
  for (int i = 0; i < total; ++i)
    if (m[static_cast<std::size_t>(i)]) out.push_back(i);
  return out;
}

TEST(Thumbnail, SampledPositionsSpreadEvenly) {
  std::vector<int> cols192 = sampled(192, 96);
  ASSERT_EQ(cols192.size(), 96u);
  for (int i = 0; i < 96; ++i) EXPECT_EQ(cols192[static_cast<std::size_t>(i)], 2 * i + 1);

  std::vector<int> cols200 = sampled(200, 96);
  ASSERT_EQ(cols200.size(), 96u);
  EXPECT_EQ(std::vector<int>(cols200.begin(), cols200.begin() + 3), (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(cols200[11], 24);
  EXPECT_EQ(std::vector<int>(cols200.end() - 3, cols200.end()), (std::vector<int>{195, 197, 199}));

  std::vector<int> rows100 = sampled(100, 48);
  ASSERT_EQ(rows100.size(), 48u);
  EXPECT_EQ(rows100.front(), 2);
  EXPECT_EQ(std::vector<int>(rows100.end() - 3, rows100.end()), (std::vector<int>{95, 97, 99}));
  EXPECT_EQ(sampled(95, 95).size(), 95u);
}

// A 4:4:4 picture small enough for full decoding: the thumbnail's pixels are
// the display bitmap's pixels at the sampled positions, placed by the
// orientation flags.
struct Placement {
  int orientation;
  // Where picture pixel (sampled column c, sampled row r) of a tw x th grid
  // lands in the bitmap.
  void (*place)(int c, int r, int tw, int th, int& x, int& y);
};

const Placement kPlacements[] = {
    {1, [](int c, int r, int, int, int& x, int& y) { x = c, y = r; }},
    {2, [](int c, int r, int tw, int, int& x, int& y) { x = tw - 1 - c, y = r; }},
    {3, [](int c, int r, int tw, int th, int& x, int& y) { x = tw - 1 - c, y = th - 1 - r; }},
    {4, [](int c, int r, int, int th, int& x, int& y) { x = c, y = th - 1 - r; }},
    {5, [](int c, int r, int, int, int& x, int& y) { x = r, y = c; }},
    {6, [](int c, int r, int, int th, int& x, int& y) { x = th - 1 - r, y = c; }},
    {7, [](int c, int r, int tw, int th, int& x, int& y) { x = th - 1 - r, y = tw - 1 - c; }},
    {8, [](int c, int r, int tw, int, int& x, int& y) { x = r, y = tw - 1 - c; }},
};

class ThumbnailOrientationTest : public ::testing::TestWithParam<Placement> {};

TEST_P(ThumbnailOrientationTest, PixelsComeFromTheSampledPositionsTurnedUpright) {
  const Placement& p = GetParam();
  std::string dir = test::tempDir();
  std::string file = dir + "/o.jpg";
  ASSERT_EQ(test::run("cp '" + test::fixture("s1x1_320x240.jpg") + "' '" + file + "' && exiftool -q -overwrite_original "
                      "-Orientation#=" + std::to_string(p.orientation) + " '" + file + "'"),
            0);
  CollectingSink sink;
  OpenImage image;
  ASSERT_TRUE(openPicture(image, file, true, sink));
  EXPECT_EQ(image.exif.orientation, p.orientation);
  ThumbnailInfo info;
  ASSERT_TRUE(openThumbnail(file, ThumbnailOptions{}, info));
  const int tw = 96, th = 72;
  const bool swap = p.orientation >= 5;
  ASSERT_EQ(info.bitmap.width, swap ? th : tw);
  ASSERT_EQ(info.bitmap.height, swap ? tw : th);
  EXPECT_EQ(info.thumbWidth, swap ? th : tw);
  std::vector<int> cols = sampled(320, tw), rows = sampled(240, th);
  for (int r = 0; r < th; ++r) {
    for (int c = 0; c < tw; ++c) {
      int x, y;
      p.place(c, r, tw, th, x, y);
      const uint8_t* want = image.bitmap.row(rows[static_cast<std::size_t>(r)]) + 3 * cols[static_cast<std::size_t>(c)];
      const uint8_t* got = info.bitmap.row(y) + 3 * x;
      ASSERT_EQ(std::memcmp(want, got, 3), 0) << "sampled column " << c << " row " << r;
    }
  }
  // Without auto-rotation the thumbnail is the unturned one.
  ThumbnailOptions plain;
  plain.autoRotate = false;
  ThumbnailInfo flat;
  ASSERT_TRUE(openThumbnail(file, plain, flat));
  EXPECT_EQ(flat.bitmap.width, tw);
  EXPECT_EQ(flat.bitmap.height, th);
}

INSTANTIATE_TEST_SUITE_P(Orientations, ThumbnailOrientationTest, ::testing::ValuesIn(kPlacements),
                         [](const ::testing::TestParamInfo<Placement>& i) {
                           std::string name = "o";
                           name += std::to_string(i.param.orientation);
                           return name;
                         });

TEST(Thumbnail, FactsOfTheFile) {
  struct Case {
    const char* file;
    uint32_t flags;
    int mcuW, mcuH;
  };
  const Case cases[] = {
      {"s2x2_320x240.jpg", 3, 16, 16},
      {"s2x2_prog.jpg", 3 | 8 | 16, 16, 16},  // progressive files carry their own tables
      {"s2x1_opt.jpg", 3 | 16, 16, 8},
      {"s4x1_rst1.jpg", 3 | 32, 32, 8},
      {"grey_127x93.jpg", 1, 8, 8},
      {"rgb_127x93.jpg", 2, 8, 8},
      {"cmyk.jpg", 5 | 16, 8, 8},  // ImageMagick writes Adobe transform 2: YCCK
  };
  for (const auto& c : cases) {
    ThumbnailInfo info;
    std::string path = test::fixture(c.file);
    ASSERT_TRUE(openThumbnail(path, ThumbnailOptions{}, info)) << c.file;
    EXPECT_EQ(info.flags, c.flags) << c.file;
    EXPECT_EQ(info.mcuWidth, c.mcuW) << c.file;
    EXPECT_EQ(info.mcuHeight, c.mcuH) << c.file;
    EXPECT_EQ(info.fileSize, test::readFile(path).size()) << c.file;
  }
  ThumbnailInfo broken;
  std::string dir = test::tempDir();
  test::writeFile(dir + "/x.jpg", {1, 2, 3, 4, 5});
  EXPECT_FALSE(openThumbnail(dir + "/x.jpg", ThumbnailOptions{}, broken));
  EXPECT_EQ(broken.fileSize, 5u);
  EXPECT_TRUE(broken.bitmap.empty());
}

// Large pictures (1400x900, made with the fixtures).
TEST(Thumbnail, RowSkippingGivesTheSamePicture) {
  // One restart interval per MCU row: unsampled rows are not decoded at all.
  std::string path = test::fixture("large_rst_row.jpg");
  ThumbnailOptions skip, full;
  full.useRowSkipping = false;
  ThumbnailInfo a, b;
  ASSERT_TRUE(openThumbnail(path, skip, a));
  ASSERT_TRUE(openThumbnail(path, full, b));
  EXPECT_EQ(a.bitmap.width, 96);
  EXPECT_EQ(a.bitmap.height, 61);
  EXPECT_EQ(a.bitmap.bytes, b.bitmap.bytes);
}

TEST(Thumbnail, LargePicturesUseTheBlockAverage) {
  // Above 672 pixels only DC coefficients are decoded: every thumbnail pixel
  // is the flat colour of its block, close to the mean of the display pixels.
  std::string path = test::fixture("large_444.jpg");
  CollectingSink sink;
  OpenImage image;
  ASSERT_TRUE(openPicture(image, path, true, sink));
  ThumbnailInfo info;
  ASSERT_TRUE(openThumbnail(path, ThumbnailOptions{}, info));
  std::vector<int> cols = sampled(1400, 96), rows = sampled(900, 61);
  double worst = 0;
  for (int r = 0; r < 61; ++r) {
    for (int c = 0; c < 96; ++c) {
      int bx = cols[static_cast<std::size_t>(c)] / 8 * 8, by = rows[static_cast<std::size_t>(r)] / 8 * 8;
      for (int ch = 0; ch < 3; ++ch) {
        double sum = 0;
        int n = 0;
        for (int y = by; y < std::min(by + 8, 900); ++y)
          for (int x = bx; x < bx + 8; ++x, ++n) sum += image.bitmap.row(y)[3 * x + ch];
        double diff = std::abs(sum / n - info.bitmap.row(r)[3 * c + ch]);
        worst = std::max(worst, diff);
      }
    }
  }
  EXPECT_LT(worst, 12.0);
}

TEST(Thumbnail, ProgressiveCopyOfAPictureGivesTheSameThumbnail) {
  // jpegtran rewrites the same coefficients as progressive scans; DC-only
  // decoding reads only the DC scans of it and must land on the same pixels.
  std::string base = test::fixture("large_444.jpg");
  // DC in one full-precision scan (made with the fixtures): thumbnails skip
  // DC refinement scans, so an exact comparison needs a script without them.
  std::string prog = test::fixture("large_444_prog.jpg");
  ThumbnailInfo a, b;
  ASSERT_TRUE(openThumbnail(base, ThumbnailOptions{}, a));
  ASSERT_TRUE(openThumbnail(prog, ThumbnailOptions{}, b));
  EXPECT_EQ(b.flags & 8, 8u);
  EXPECT_EQ(a.bitmap.bytes, b.bitmap.bytes);
  CollectingSink sink;
  OpenImage x, y;
  ASSERT_TRUE(openPicture(x, base, true, sink));
  ASSERT_TRUE(openPicture(y, prog, true, sink));
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(x.bitmap.bytes, y.bitmap.bytes);
}

TEST(Thumbnail, DecodesOnSeveralThreadsWithoutInterference) {
  const std::vector<std::string> files = {"s2x2_320x240.jpg", "s2x1_prog.jpg", "grey_127x93.jpg", "s4x1_rst1.jpg"};
  std::vector<std::vector<uint8_t>> expected;
  for (const auto& f : files) {
    ThumbnailInfo info;
    ASSERT_TRUE(openThumbnail(test::fixture(f), ThumbnailOptions{}, info));
    expected.push_back(info.bitmap.bytes);
  }
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        std::size_t i = static_cast<std::size_t>((t + round) % 4);
        ThumbnailInfo info;
        if (!openThumbnail(test::fixture(files[i]), ThumbnailOptions{}, info) || info.bitmap.bytes != expected[i])
          ++mismatches[static_cast<std::size_t>(t)];
        CollectingSink sink;
        OpenImage image;
        openPicture(image, test::fixture(files[i]), true, sink);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// The thumbnail list stops its decodes through a flag. Set before the decode,
// every road through the decoder (one scan, restart rows skipped, the
// multi-scan planes of progressive files, DC only) must give up without a
// bitmap; left false it must not change a single pixel.
TEST(Thumbnail, CancelFlagStopsEveryKindOfDecode) {
  const char* files[] = {"s2x2_127x93.jpg", "s2x2_prog.jpg", "s1x1_rst1.jpg", "large_rst_row.jpg",
                         "large_444_prog.jpg", "grey_prog.jpg"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    const std::string path = test::fixture(name);
    ThumbnailInfo plain;
    ASSERT_TRUE(openThumbnail(path, ThumbnailOptions{}, plain));

    std::atomic<bool> flag{false};
    ThumbnailOptions options;
    options.cancel = &flag;
    ThumbnailInfo unset;
    ASSERT_TRUE(openThumbnail(path, options, unset));
    EXPECT_EQ(unset.bitmap.width, plain.bitmap.width);
    EXPECT_EQ(unset.bitmap.height, plain.bitmap.height);
    EXPECT_TRUE(unset.bitmap.bytes == plain.bitmap.bytes);

    flag = true;
    ThumbnailInfo cancelled;
    EXPECT_FALSE(openThumbnail(path, options, cancelled));
    EXPECT_TRUE(cancelled.bitmap.empty());
    EXPECT_EQ(cancelled.fileSize, plain.fileSize);
  }
}

}  // namespace
}  // namespace fnw
