// Decoding on several threads must not change a single byte: the bitmap, the
// codes and the counted work of a decode are those of the decode on one
// thread, for intact and damaged streams alike, and restart intervals are
// decoded side by side only when their markers are all in place.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/decode_stream.h"
#include "codec/message_sink.h"
#include "codec/open_picture.h"
#include "codec/reader_context.h"
#include "codec/restart_index.h"
#include "test_support.h"

namespace fnw {
namespace {

struct Result {
  bool ok = false;
  int errorCode = 0;
  PixelImage bitmap;
  DcRange range;
  DecodeWork work;
};

enum class Mode { Display, Thumbnail, ThumbnailAllRows };

Result decode(const std::vector<uint8_t>& bytes, Mode mode, int threads) {
  SilentSink sink;
  ReaderContext ctx(bytes.data(), bytes.size(), sink);
  ThumbnailRequest request;
  request.useRowSkipping = mode == Mode::Thumbnail;
  DecodeOutput out;
  Result r;
  r.ok = decodeStream(ctx, true, mode == Mode::Display ? nullptr : &request, out, threads);
  r.errorCode = ctx.errorCode;
  r.bitmap = std::move(out.bitmap);
  r.range = ctx.dcRange;
  r.work = ctx.work;
  return r;
}

// Everything but the count of segments decoded apart, which is the one thing
// threads are allowed to change.
void expectSame(const Result& one, const Result& many, const std::string& what) {
  EXPECT_EQ(one.ok, many.ok) << what;
  EXPECT_EQ(one.errorCode, many.errorCode) << what;
  EXPECT_EQ(one.bitmap.width, many.bitmap.width) << what;
  EXPECT_EQ(one.bitmap.height, many.bitmap.height) << what;
  EXPECT_TRUE(one.bitmap.bytes == many.bitmap.bytes) << what << ": bitmaps differ";
  EXPECT_EQ(one.range.minimum, many.range.minimum) << what;
  EXPECT_EQ(one.range.maximum, many.range.maximum) << what;
  EXPECT_EQ(one.work.mcusDecoded, many.work.mcusDecoded) << what;
  EXPECT_EQ(one.work.mcusWalked, many.work.mcusWalked) << what;
  EXPECT_EQ(one.work.scansDecoded, many.work.scansDecoded) << what;
}

std::vector<std::string> fixtureFiles() {
  std::vector<std::string> names;
  DIR* dir = opendir(FNW_FIXTURE_DIR);
  if (dir == nullptr) return names;
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".jpg") == 0) names.push_back(n);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> withEoi(std::vector<uint8_t> bytes) {
  bytes.push_back(0xFF);
  bytes.push_back(0xD9);
  return bytes;
}

// Offsets of the restart markers in the first scan's data.
std::vector<std::size_t> restartMarkers(const std::vector<uint8_t>& jpeg) {
  std::vector<std::size_t> at;
  std::size_t i = 2;
  while (i + 1 < jpeg.size() && !(jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)) ++i;
  for (; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7) at.push_back(i);
  return at;
}

// Every fixture, intact and damaged as cards and transfers damage files, read
// as the application reads them (EOI appended) and as bare bytes (a cut
// stream with no marker after it fails), displayed and made a thumbnail of.
TEST(ParallelDecode, EveryFixtureIsTheSameOnOneThreadAndOnSeveral) {
  const std::vector<std::string> names = fixtureFiles();
  ASSERT_GT(names.size(), 50u) << "fixtures missing in " << FNW_FIXTURE_DIR;
  int restartFilesApart = 0;
  for (const std::string& name : names) {
    const std::vector<uint8_t> file = test::readFile(test::fixture(name));
    struct Variant {
      const char* what;
      std::vector<uint8_t> bytes;
    };
    std::vector<Variant> variants = {{"intact", withEoi(file)},
                                     {"stray bytes between segments", withEoi(test::bytesBetweenSegments(file))}};
    try {
      const std::vector<uint8_t> cut = test::truncatedInScan(file);
      variants.push_back({"cut in the scan", cut});
      variants.push_back({"cut in the scan, EOI added", withEoi(cut)});
    } catch (const std::exception&) {
    }
    for (const Variant& v : variants) {
      for (Mode mode : {Mode::Display, Mode::Thumbnail, Mode::ThumbnailAllRows}) {
        const Result one = decode(v.bytes, mode, 1);
        for (int threads : {2, 3}) {
          const Result many = decode(v.bytes, mode, threads);
          expectSame(one, many,
                     name + " (" + v.what + ", mode " + std::to_string(static_cast<int>(mode)) + ", " +
                         std::to_string(threads) + " threads)");
          if (std::string(v.what) == "intact" && mode == Mode::Display && threads == 2 &&
              many.work.segmentsApart > 1)
            ++restartFilesApart;
        }
      }
    }
  }
  // s*_rst1, s*_rst1b (one restart interval per MCU row / per MCU) and the
  // large one with one per row: their intervals were decoded apart.
  EXPECT_GE(restartFilesApart, 11);
}

// Large pictures with threads chosen by the decode, against djpeg: a
// progressive one (pixel stages in bands) and one with a restart interval per
// row (intervals decoded side by side).
TEST(ParallelDecode, LargePicturesMatchDjpeg) {
  for (const char* name : {"large_rst_row.jpg", "large_444_prog.jpg", "large_444.jpg"}) {
    const std::string path = test::fixture(name);
    const test::Bmp expected = test::djpegBmp(path);
    ASSERT_GT(expected.width, 0) << name;
    for (int threads : {0, 2, 4}) {
      const Result r = decode(withEoi(test::readFile(path)), Mode::Display, threads);
      ASSERT_TRUE(r.ok) << name;
      EXPECT_EQ(r.errorCode, 0) << name;
      EXPECT_TRUE(r.bitmap.bytes == expected.rows) << name << " with " << threads << " threads";
    }
  }
  const Result rows = decode(withEoi(test::readFile(test::fixture("large_rst_row.jpg"))), Mode::Display, 2);
  EXPECT_EQ(rows.work.segmentsApart, 900u / 16 + 1) << "one segment per MCU row";
}

// Damage around the restart markers of a picture with an interval per row:
// when a marker is not where it must be, the intervals are decoded in order
// (no segment apart) and the recovery is exactly that of one thread; damage
// inside an interval's data leaves the markers in place, and the intervals
// are still decoded side by side with the same result.
TEST(ParallelDecode, DamagedRestartMarkersAreDecodedInOrder) {
  for (const char* name : {"large_rst_row.jpg", "s2x2_rst1b.jpg", "s2x1_rst1.jpg"}) {
    const std::vector<uint8_t> file = test::readFile(test::fixture(name));
    const std::vector<std::size_t> markers = restartMarkers(file);
    ASSERT_GT(markers.size(), 4u) << name;
    const std::size_t mid = markers[markers.size() / 2];
    struct Damage {
      const char* what;
      std::vector<uint8_t> bytes;
      bool apart;
    };
    std::vector<Damage> damages;
    {
      auto b = file;
      b[mid + 1] = static_cast<uint8_t>(0xD0 + ((b[mid + 1] - 0xD0 + 3) & 7));
      damages.push_back({"marker with the wrong number", b, false});
    }
    {
      auto b = file;
      b.erase(b.begin() + static_cast<std::ptrdiff_t>(mid), b.begin() + static_cast<std::ptrdiff_t>(mid + 2));
      damages.push_back({"marker missing", b, false});
    }
    {
      auto b = file;
      b[mid + 1] = 0xC4;  // a table segment in the middle of the data
      damages.push_back({"other marker in place of a restart", b, false});
    }
    {
      auto b = file;
      // Garbage in the data before the marker: decoded wrongly, but the
      // markers are all there.
      for (std::size_t i = mid - 6; i < mid - 1; ++i) b[i] = static_cast<uint8_t>(b[i] == 0x5A ? 0x3C : 0x5A);
      damages.push_back({"damaged data in an interval", b, true});
    }
    {
      auto b = file;
      const uint8_t extra[] = {0x12, 0x34, 0x56};
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(mid), extra, extra + 3);
      damages.push_back({"extra bytes before a marker", b, true});
    }
    {
      auto b = file;
      b.resize(markers[markers.size() - 2] + 1);
      damages.push_back({"cut before the last markers", b, false});
    }
    for (const Damage& d : damages) {
      for (Mode mode : {Mode::Display, Mode::Thumbnail}) {
        const std::vector<uint8_t> bytes = withEoi(d.bytes);
        const Result one = decode(bytes, mode, 1);
        const Result many = decode(bytes, mode, 3);
        const std::string what = std::string(name) + ": " + d.what;
        expectSame(one, many, what);
        EXPECT_EQ(many.work.segmentsApart > 1, d.apart) << what;
      }
    }
  }
}

// The search for restart markers reads the bytes as the bit reader does, and
// gives up at the first marker out of place.
TEST(ParallelDecode, RestartOffsetsFollowTheMarkersInOrder) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int first;
    long long intervals;
    std::vector<std::size_t> expected;
  };
  const std::vector<Case> cases = {
      {"stuffed byte and fill bytes", {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xFF, 0xD1, 0x78, 0xFF, 0xD9}, 0, 3, {6, 10}},
      {"numbers wrap after 7", {0x01, 0xFF, 0xD6, 0x02, 0xFF, 0xD7, 0x03, 0xFF, 0xD0, 0x04}, 6, 4, {3, 6, 9}},
      {"one interval needs no marker", {0x01, 0xFF, 0xD9}, 0, 1, {}},
      {"wrong number", {0x01, 0xFF, 0xD0, 0x02, 0xFF, 0xD2, 0x03}, 0, 3, {}},
      {"another marker first", {0x01, 0xFF, 0xD9, 0x02, 0xFF, 0xD0}, 0, 2, {}},
      {"too few markers", {0x01, 0xFF, 0xD0, 0x02}, 0, 3, {}},
      {"data end in a fill run", {0x01, 0xFF, 0xFF}, 0, 2, {}},
      {"more intervals than bytes", {0xFF, 0xD0}, 0, 1000, {}},
  };
  for (const Case& c : cases) {
    SilentSink sink;
    ReaderContext ctx(c.bytes.data(), c.bytes.size(), sink);
    EXPECT_EQ(restartOffsets(ctx, c.first, c.intervals), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace fnw
