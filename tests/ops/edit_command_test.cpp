// fennaway-cli edit: options, exit statuses and the metadata a saved file
// carries, read back with exiftool.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codec/jpeg_segments.h"
#include "codec/open_picture.h"
#include "codec/save_request.h"
#include "ops/transform_dispatch.h"
#include "test_support.h"

namespace fnw {
namespace {

namespace fs = std::filesystem;
using test::djpegPixels;
using test::fixture;
using test::readFile;
using test::run;
using test::Segment;
using test::writeFile;

struct CliResult {
  int status;
  std::string err;
};

CliResult edit(const std::string& args) {
  const std::string errFile = test::tempDir() + "/stderr";
  CliResult r;
  r.status = run(std::string(FNW_CLI_PATH) + " edit " + args + " 2>'" + errFile + "' >/dev/null");
  const std::vector<uint8_t> e = readFile(errFile);
  r.err.assign(e.begin(), e.end());
  return r;
}

// One tag as exiftool reads it, numeric, empty when absent.
std::string tag(const std::string& file, const std::string& name) {
  std::string out;
  run("exiftool -s -s -s -n '-" + name + "' '" + file + "'", &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}


// The APPn and COM segments of a file, in order, as names: "APP0", "EXIF",
// "XMP", "APP2", "APP14", "COM".
std::string metadataOf(const std::string& file) {
  std::string names;
  for (const Segment& s : test::splitSegments(readFile(file))) {
    std::string n;
    if (s.marker == 0xFE) {
      n = "COM";
    } else if (s.marker == 0xE1) {
      const std::string head(s.body.begin(), s.body.begin() + std::min<std::size_t>(6, s.body.size()));
      n = head == std::string("Exif\0\0", 6) ? "EXIF" : head == "http:/" ? "XMP" : "APP1";
    } else if (s.marker >= 0xE0 && s.marker <= 0xEF) {
      n = "APP" + std::to_string(s.marker - 0xE0);
    } else {
      continue;
    }
    names += (names.empty() ? "" : " ") + n;
  }
  return names;
}

Segment app(uint8_t n, const std::string& payload) {
  return test::makeSegment(static_cast<uint8_t>(0xE0 + n),
                           std::vector<uint8_t>(payload.begin(), payload.end()));
}

class EditCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::haveTool("exiftool")) GTEST_SKIP() << "exiftool missing";
    dir = test::tempDir();
    // A camera-like picture: Exif with sizes that no longer fit, rotated
    // orientation and an old date, XMP, a comment; no JFIF; then an ICC-like
    // APP2 and an Adobe APP14 put in by hand.
    source = dir + "/camera.jpg";
    fs::copy_file(fixture("s2x2_127x93.jpg"), source);
    ASSERT_EQ(run("exiftool -q -overwrite_original -JFIF:all= -ExifImageWidth=4000 "
                  "-ExifImageHeight=3000 -IFD0:ImageWidth=4000 -IFD0:ImageHeight=3000 "
                  "-Orientation#=6 '-ModifyDate=2001:02:03 04:05:06' -XMP:Title=keepme "
                  "-Comment=hello '" + source + "'"),
              0);
    std::vector<Segment> segs = test::splitSegments(readFile(source));
    const int dqt = test::findSegment(segs, 0xDB);
    ASSERT_GT(dqt, 0);
    segs.insert(segs.begin() + dqt, {app(2, std::string("FNWTEST\0", 8)),
                                     app(14, std::string("Adobe\0\x64\0\0\0\0\1", 12))});
    writeFile(source, test::joinSegments(segs));
    ASSERT_EQ(metadataOf(source), "EXIF XMP COM APP2 APP14");
    pixels = djpegPixels(source);
    ASSERT_FALSE(pixels.empty());
  }

  std::string dir, source, pixels;
};

TEST_F(EditCommand, KeepsEverythingByDefaultAndUpdatesExif) {
  const std::string out = dir + "/out.jpg";
  CliResult r = edit("'" + source + "' '" + out + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(djpegPixels(out), pixels);
  // Exif kept: no JFIF is added, the Adobe segment stays; the comment
  // follows the application segments.
  EXPECT_EQ(metadataOf(out), "EXIF XMP APP2 APP14 COM");
  EXPECT_EQ(tag(out, "IFD0:ImageWidth"), "127");
  EXPECT_EQ(tag(out, "IFD0:ImageHeight"), "93");
  EXPECT_EQ(tag(out, "ExifImageWidth"), "127");
  EXPECT_EQ(tag(out, "ExifImageHeight"), "93");
  EXPECT_EQ(tag(out, "Orientation"), "6");
  const std::string date = tag(out, "ModifyDate");
  EXPECT_NE(date, "2001:02:03 04:05:06");
  EXPECT_EQ(date.size(), 19u) << date;
  EXPECT_EQ(tag(out, "XMP:Title"), "keepme");
  EXPECT_EQ(tag(out, "Comment"), "hello");
  // The input is untouched.
  EXPECT_EQ(tag(source, "ExifImageWidth"), "4000");
}

TEST_F(EditCommand, ResetsOrientation) {
  const std::string out = dir + "/out.jpg";
  ASSERT_EQ(edit("--reset-orientation '" + source + "' '" + out + "'").status, 0);
  EXPECT_EQ(tag(out, "Orientation"), "1");
  EXPECT_EQ(djpegPixels(out), pixels);
}

platform::LocalTime fixedClock() { return {2024, 2, 9, 7, 5, 3}; }

// The same through an opened document: the pass takes the metadata from the
// document's kept list, stamps the date from the request's clock, and the
// document keeps the brought-up-to-date Exif block and any JFIF segment the
// save added.
TEST_F(EditCommand, DocumentSaveStampsTheClockAndKeepsItsAdditions) {
  OpenImage image;
  CollectingSink openSink;
  ASSERT_TRUE(openPicture(image, source, true, openSink));
  ASSERT_EQ(image.kept.apps.size(), 4u);
  const std::string out = dir + "/doc.jpg";
  SaveRequest r;
  r.image = &image;
  r.op = EditOp::CropWrite;
  r.path = out;
  r.sourcePath = source;
  r.keepExif = false;
  r.clock = &fixedClock;
  CollectingSink sink;
  ASSERT_TRUE(runSavePass(r, sink));
  EXPECT_EQ(metadataOf(out), "XMP APP2 APP0 COM");
  // The Adobe segment left the document's list for good, the JFIF one joined.
  ASSERT_EQ(image.kept.apps.size(), 4u);
  EXPECT_EQ(image.kept.apps.back().n, 0);

  r.keepExif = true;
  r.resetOrientation = true;
  ASSERT_TRUE(runSavePass(r, sink));
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(metadataOf(out), "EXIF XMP APP2 APP0 COM");
  EXPECT_EQ(tag(out, "ModifyDate"), "2024:02:09 07:05:03");
  EXPECT_EQ(tag(out, "Orientation"), "1");
  EXPECT_EQ(tag(out, "ExifImageWidth"), "127");
  EXPECT_EQ(djpegPixels(out), pixels);
  // The file the document came from is as it was.
  EXPECT_EQ(tag(source, "Orientation"), "6");
}

// Each keep list: Exif, comment and the other segments (XMP among them)
// follow it; without Exif the file gains JFIF and loses its Adobe segment.
TEST_F(EditCommand, KeepLists) {
  struct Case {
    const char* list;
    const char* expected;
  } cases[] = {
      {"exif,comment,other", "EXIF XMP APP2 APP14 COM"},
      {"exif", "EXIF APP14"},
      {"comment", "APP0 COM"},
      {"other", "XMP APP2 APP0"},
      {"comment,other", "XMP APP2 APP0 COM"},
      {"''", "APP0"},
  };
  for (const Case& c : cases) {
    const std::string out = dir + "/out.jpg";
    CliResult r = edit(std::string("--overwrite --keep ") + c.list + " '" + source + "' '" + out + "'");
    ASSERT_EQ(r.status, 0) << c.list << r.err;
    EXPECT_EQ(metadataOf(out), c.expected) << c.list;
    EXPECT_EQ(djpegPixels(out), pixels) << c.list;
    if (std::string(c.expected).find("APP0") != std::string::npos) {
      EXPECT_EQ(tag(out, "JFIFVersion"), "1 1") << c.list;
    }
  }
}

// An Exif block that cannot be walked is dropped with the message; the
// file is still written.
TEST_F(EditCommand, DamagedExifIsDropped) {
  std::vector<Segment> segs = test::splitSegments(readFile(source));
  const int exifAt = test::findSegment(segs, 0xE1);
  ASSERT_GE(exifAt, 0);
  std::vector<uint8_t>& body = segs[static_cast<std::size_t>(exifAt)].body;
  // IFD0 at TIFF offset 8 (big-endian): claim 101 entries.
  body[14] = 0;
  body[15] = 101;
  const std::string damaged = dir + "/damaged.jpg";
  writeFile(damaged, test::joinSegments(segs));
  const std::string out = dir + "/out.jpg";
  CliResult r = edit("'" + damaged + "' '" + out + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "fennaway-cli: " + damaged +
                       ": Exifデータの異常を無視しました。 (damaged Exif data: the Exif block was left out)\n");
  EXPECT_EQ(metadataOf(out), "XMP APP2 APP14 COM");
  EXPECT_EQ(djpegPixels(out), pixels);
}

// Four-component pictures are told apart by the Adobe segment: one without
// it is CMYK and gains one with transform 0; a YCCK one keeps its own.
TEST(EditCommandColour, FourComponentPicturesKeepTheirColourSignal) {
  const std::string dir = test::tempDir();
  std::vector<Segment> segs = test::splitSegments(readFile(fixture("cmyk.jpg")));
  const int adobe = test::findSegment(segs, 0xEE);
  ASSERT_GE(adobe, 0);
  ASSERT_EQ(segs[static_cast<std::size_t>(adobe)].body[11], 2);  // ImageMagick writes YCCK
  segs.erase(segs.begin() + adobe);
  const std::string cmyk = dir + "/cmyk.jpg";
  writeFile(cmyk, test::joinSegments(segs));

  const std::string out = dir + "/out.jpg";
  ASSERT_EQ(edit("'" + cmyk + "' '" + out + "'").status, 0);
  std::vector<Segment> outSegs = test::splitSegments(readFile(out));
  const int added = test::findSegment(outSegs, 0xEE);
  ASSERT_GE(added, 0);
  EXPECT_EQ(outSegs[static_cast<std::size_t>(added)].body,
            (std::vector<uint8_t>{'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0}));
  EXPECT_EQ(djpegPixels(out), djpegPixels(cmyk));

  ASSERT_EQ(edit("'" + fixture("cmyk.jpg") + "' '" + out + "' --overwrite").status, 0);
  outSegs = test::splitSegments(readFile(out));
  EXPECT_EQ(test::findSegment(outSegs, 0xEE, 1), -1);
  ASSERT_GE(test::findSegment(outSegs, 0xEE), 0);
  EXPECT_EQ(outSegs[static_cast<std::size_t>(test::findSegment(outSegs, 0xEE))].body[11], 2);
  EXPECT_EQ(djpegPixels(out), djpegPixels(fixture("cmyk.jpg")));
}

TEST(EditCommandUsage, ExitStatuses) {
  const std::string dir = test::tempDir();
  const std::string in = fixture("s1x1_17x9.jpg");
  const std::string out = dir + "/o.jpg";
  struct Case {
    std::string args;
    int status;
  } cases[] = {
      {"", 2},
      {"'" + in + "'", 2},
      {"'" + in + "' '" + out + "' extra", 2},
      {"--fast '" + in + "' '" + out + "'", 2},
      {"--keep exif,xmp '" + in + "' '" + out + "'", 2},
      {"'" + in + "' '" + out + "' --keep", 2},
      {"'" + dir + "/missing.jpg' '" + out + "'", 1},
      {"'" + in + "' '" + in + "'", 1},
      {"'" + in + "' '" + dir + "/no/such/folder.jpg'", 1},
  };
  for (const Case& c : cases) {
    CliResult r = edit(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_FALSE(r.err.empty()) << c.args;
    EXPECT_FALSE(fs::exists(out)) << c.args;
  }
  CliResult ok = edit("--progressive --optimize --restart --no-successive '" + in + "' '" + out + "'");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(djpegPixels(out), djpegPixels(in));
}

}  // namespace
}  // namespace fnw
