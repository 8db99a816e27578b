// A pass that runs an MCU row at a time must be indistinguishable from the
// whole-picture pass: same bytes, same messages, same code, same document
// afterwards, for every fixture and for streams whose tail changes what the
// row pass wrote ahead (it must then step aside).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "codec/jpeg_segments.h"
#include "codec/save_request.h"
#include "codec/streamed_pass.h"
#include "ops/document.h"
#include "ops/transform_dispatch.h"
#include "test_support.h"

namespace fnw {
namespace {

namespace fs = std::filesystem;
using test::fixture;
using test::readFile;
using test::Segment;
using test::tempDir;
using test::writeFile;

platform::LocalTime fixedNow() { return {2024, 5, 6, 7, 8, 9}; }

struct Outcome {
  bool ok = false;
  int code = 0;
  std::vector<std::string> messages;
  std::vector<uint8_t> result;  // the file written, or the document's stream
  std::vector<std::vector<uint8_t>> keptPayloads;

  bool operator==(const Outcome&) const = default;
};

enum class Facts { FromStream, FromDocument };

// One pass over `bytes` held as a document holds them (the file plus FF D9).
// With FromDocument the picture is decoded for display first, so the pass
// takes the tables, colour type and metadata from the document.
Outcome runOver(const std::vector<uint8_t>& bytes, SaveRequest r, Facts facts, bool byRows) {
  const std::string dir = tempDir();
  const std::string in = dir + "/in.jpg";
  writeFile(in, bytes);
  Document doc;
  doc.displayDecode = facts == Facts::FromDocument;
  CollectingSink openSink;
  Outcome out;
  if (!openDocument(doc, in, openSink)) {
    // Not a picture the reader opens: hold the bytes as they are.
    doc.image.jpegBuffer = bytes;
    doc.image.jpegBuffer.push_back(0xFF);
    doc.image.jpegBuffer.push_back(0xD9);
    doc.displayDecode = false;
  }
  r.image = &doc.image;
  r.factsFromStream = !doc.displayDecode;
  r.byRows = byRows;
  r.clock = &fixedNow;
  const bool toFile = r.op == EditOp::CropWrite || r.writeFile;
  if (toFile) {
    r.path = dir + "/out.jpg";
    // Small pieces: a pass that gives way late must not have sent any.
    r.outputChunkBytes = 64;
  }
  CollectingSink sink;
  out.ok = runSavePass(r, sink, &out.code);
  out.messages = sink.messages;
  if (toFile) {
    if (fs::exists(r.path)) out.result = readFile(r.path);
  } else {
    out.result = doc.image.jpegBuffer;
  }
  for (const AppSegment& a : doc.image.kept.apps) out.keptPayloads.push_back(a.payload);
  fs::remove_all(dir);
  return out;
}

struct RequestCase {
  const char* name;
  EditOp op;
  bool restart;
  bool wholeRectangle;
  bool keepNothing;
  bool optimise = false;
};

const RequestCase kRequests[] = {
    {"save", EditOp::CropWrite, false, false, false},
    {"save with restarts", EditOp::CropWrite, true, false, false},
    {"save of the whole rectangle", EditOp::CropWrite, false, true, false},
    {"save keeping no metadata", EditOp::CropWrite, false, false, true},
    {"in-memory pass", EditOp::None, false, false, false},
    {"left-right mirror", EditOp::MirrorHorizontal, false, false, false},
    {"left-right mirror with restarts", EditOp::MirrorHorizontal, true, false, false},
    {"optimised save", EditOp::CropWrite, false, false, false, true},
    {"optimised save with restarts", EditOp::CropWrite, true, false, false, true},
    {"optimised left-right mirror", EditOp::MirrorHorizontal, false, false, false, true},
};

SaveRequest requestFor(const RequestCase& c, int width, int height) {
  SaveRequest r;
  r.op = c.op;
  r.restartPerRow = c.restart;
  if (c.wholeRectangle) r.rectangles.push_back({0, 0, width, height});
  if (c.keepNothing) r.keepComment = r.keepExif = r.keepOther = false;
  r.optimise = c.optimise;
  return r;
}

std::vector<std::string> jpegFixtures() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(FNW_FIXTURE_DIR))
    if (e.path().extension() == ".jpg") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Width and height from the SOF segment.
void frameSize(const std::vector<uint8_t>& bytes, int& width, int& height) {
  width = height = 0;
  for (const Segment& s : test::splitSegments(bytes)) {
    if ((s.marker == 0xC0 || s.marker == 0xC1 || s.marker == 0xC2) && s.body.size() >= 5) {
      height = s.body[1] << 8 | s.body[2];
      width = s.body[3] << 8 | s.body[4];
    }
  }
}

void expectSameBothWays(const std::vector<uint8_t>& bytes, const std::string& what) {
  int width = 0, height = 0;
  frameSize(bytes, width, height);
  for (const RequestCase& c : kRequests) {
    for (Facts facts : {Facts::FromStream, Facts::FromDocument}) {
      SCOPED_TRACE(what + ", " + c.name + (facts == Facts::FromStream ? ", facts from the stream" : ", document facts"));
      const SaveRequest r = requestFor(c, width, height);
      const Outcome rows = runOver(bytes, r, facts, true);
      const Outcome whole = runOver(bytes, r, facts, false);
      EXPECT_EQ(rows.ok, whole.ok);
      EXPECT_EQ(rows.code, whole.code);
      EXPECT_EQ(rows.messages, whole.messages);
      EXPECT_TRUE(rows.result == whole.result) << "streams differ";
      EXPECT_EQ(rows.keptPayloads, whole.keptPayloads);
    }
  }
}

TEST(StreamedPass, EveryFixtureGivesTheWholePicturePassResult) {
  for (const std::string& name : jpegFixtures()) expectSameBothWays(readFile(fixture(name)), name);
}

// The row pass really runs for a plain sequential picture (else the test
// above would only compare the whole-picture pass with itself) and steps
// aside for a progressive one.
TEST(StreamedPass, RunsForSingleScanPicturesOnly) {
  struct Case {
    const char* name;
    bool byRows;
  } cases[] = {{"s2x2_320x240.jpg", true},  {"grey_127x93.jpg", true}, {"s2x1_rst1.jpg", true},
               {"cmyk.jpg", true},          {"s2x2_prog.jpg", false},  {"noninterleaved.jpg", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenImage image;
    image.jpegBuffer = readFile(fixture(c.name));
    SaveRequest r;
    r.image = &image;
    r.op = EditOp::CropWrite;
    r.factsFromStream = true;
    CollectingSink sink;
    OutputBuffer out;
    EXPECT_EQ(transcodeByRows(r, transformHooks(), sink, out), c.byRows);
    if (!c.byRows) {
      EXPECT_EQ(out.size(), 0u);
    }
  }
}

TEST(StreamedPass, OnlyPlainSequentialRequestsMayRunByRows) {
  SaveRequest r;
  r.op = EditOp::CropWrite;
  EXPECT_TRUE(rowsMaySuffice(r));
  r.byRows = false;
  EXPECT_FALSE(rowsMaySuffice(r));
  for (EditOp op : {EditOp::Rotate90, EditOp::Rotate180, EditOp::MirrorVertical, EditOp::Transpose,
                    EditOp::PastePixels}) {
    SaveRequest o;
    o.op = op;
    EXPECT_FALSE(rowsMaySuffice(o)) << static_cast<int>(op);
  }
  SaveRequest optimised;
  optimised.optimise = true;
  EXPECT_TRUE(rowsMaySuffice(optimised));
  SaveRequest progressive;
  progressive.progressive = true;
  SaveRequest inverted;
  inverted.colourFlags = ColourFlags::Invert;
  SaveRequest fixed;
  fixed.op = EditOp::CropWrite;
  fixed.fixedSize = true;
  for (const SaveRequest* o : {&progressive, &inverted, &fixed}) EXPECT_FALSE(rowsMaySuffice(*o));
}

// Streams whose tail, read only after the rows were coded, changes what the
// row pass had written before them, and damaged streams: every one must come
// out as the whole-picture pass makes it.
// The large picture runs its rows on two threads.
class StreamedPassTail : public ::testing::TestWithParam<const char*> {};

TEST_P(StreamedPassTail, StreamsThatChangeAfterTheScanGiveTheWholePicturePassResult) {
  const std::vector<uint8_t> base = readFile(fixture(GetParam()));
  const std::vector<Segment> segs = test::splitSegments(base);
  const int sos = test::findSegment(segs, 0xDA);
  const int dqt = test::findSegment(segs, 0xDB);
  ASSERT_GE(sos, 0);
  ASSERT_GE(dqt, 0);

  auto insertAfterScan = [&](std::vector<Segment> extra) {
    std::vector<Segment> s = segs;
    s.insert(s.begin() + sos + 1, extra.begin(), extra.end());
    return test::joinSegments(s);
  };
  Segment laterTables = segs[static_cast<std::size_t>(dqt)];
  for (std::size_t i = 2; i < laterTables.body.size(); ++i) laterTables.body[i] = static_cast<uint8_t>(i % 50 + 1);
  const Segment app = test::makeSegment(0xE5, {'l', 'a', 't', 'e'});
  const Segment comment = test::makeSegment(0xFE, {'t', 'a', 'i', 'l'});
  const Segment adobe = test::makeSegment(0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0});
  // A second scan of the same components, as a sequential stream may have.
  const Segment secondScan = segs[static_cast<std::size_t>(sos)];

  std::vector<uint8_t> truncated(base.begin(), base.begin() + static_cast<long>(base.size() * 2 / 3));
  std::vector<uint8_t> noEoi(base.begin(), base.end() - 2);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"tables redefined after the scan", insertAfterScan({laterTables})},
      {"APP5 after the scan", insertAfterScan({app})},
      {"comment after the scan", insertAfterScan({comment})},
      {"Adobe segment after the scan", insertAfterScan({adobe})},
      {"a second scan", insertAfterScan({secondScan})},
      {"data cut short", truncated},
      {"no EOI", noEoi},
      {"garbage after the scan", insertAfterScan({test::makeSegment(0x01, {})})},
  };
  for (const Case& c : cases) expectSameBothWays(c.bytes, c.name);
}

INSTANTIATE_TEST_SUITE_P(SmallAndLarge, StreamedPassTail,
                         ::testing::Values("s2x2_33x17.jpg", "large_444.jpg"));

}  // namespace
}  // namespace fnw
