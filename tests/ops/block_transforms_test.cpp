// Rotations and mirrors on the coefficient blocks, checked against jpegtran
// -trim on every sampling, odd sizes, exact MCU multiples, greyscale and
// progressive sources; and the losslessness of repeated turns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/coefficient_reader.h"
#include "codec/jpeg_segments.h"
#include "ops/document.h"
#include "ops/stream_parts.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::djpegPixels;
using test::fixture;
using test::readFile;
using test::run;
using test::Segment;
using test::codedPart;
using test::coefficientsOf;
using test::tempDir;

struct OpCase {
  const char* name;
  int choice;  // the dialog's picture
  const char* jpegtran;
};

const OpCase kOps[] = {
    {"rotate 90", 1, "-rotate 90"},         {"rotate 180", 2, "-rotate 180"},
    {"rotate 270", 3, "-rotate 270"},       {"mirror h", 4, "-flip horizontal"},
    {"transverse", 5, "-transverse"},       {"mirror v", 6, "-flip vertical"},
    {"transpose", 7, "-transpose"},
};

std::vector<std::string> transformFixtures() {
  std::vector<std::string> names;
  for (const char* s : {"1x1", "2x1", "1x2", "2x2", "4x1"}) {
    // Odd sizes, sizes below one MCU, and 320x240, a whole number of MCUs
    // for every sampling.
    for (const char* size : {"1x1", "2x2", "17x9", "33x17", "127x93", "320x240"}) {
      names.push_back(std::string("s") + s + "_" + size + ".jpg");
    }
    names.push_back(std::string("s") + s + "_prog.jpg");
    names.push_back(std::string("s") + s + "_rst1.jpg");
  }
  for (const char* g : {"grey_1x1.jpg", "grey_17x9.jpg", "grey_127x93.jpg", "grey_320x240.jpg",
                        "grey_prog.jpg", "noninterleaved.jpg", "im_420.jpg"}) {
    names.push_back(g);
  }
  return names;
}

void expectSameCodedPart(const std::string& ours, const std::string& theirs) {
  const std::vector<Segment> a = codedPart(readFile(ours));
  const std::vector<Segment> b = codedPart(readFile(theirs));
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].marker, b[i].marker) << "segment " << i;
    EXPECT_TRUE(a[i].body == b[i].body) << "segment " << i << " marker " << int(a[i].marker);
    EXPECT_TRUE(a[i].data == b[i].data) << "data after segment " << i;
  }
}

// The edit as the command-line tool runs it: one in-memory pass on a document
// without display decode, then a plain save with no metadata.
bool editAndSave(const std::string& src, int choice, ColourFlags colour, const std::string& out) {
  CollectingSink sink;
  Document doc;
  doc.displayDecode = false;
  if (!openDocument(doc, src, sink)) return false;
  if (!rotateColour(doc, choice, colour, 0, 0, false, sink)) return false;
  SaveOptions o;
  o.keepComment = o.keepExif = o.keepOther = false;
  const bool ok = saveDocument(doc, out, o, sink);
  EXPECT_TRUE(sink.messages.empty()) << sink.messages.front();
  return ok;
}

TEST(BlockTransforms, EveryOrientationMatchesJpegtranTrim) {
  const std::string dir = tempDir();
  const std::string out = dir + "/out.jpg", ref = dir + "/ref.jpg";
  for (const std::string& name : transformFixtures()) {
    for (const OpCase& op : kOps) {
      SCOPED_TRACE(name + ", " + op.name);
      ASSERT_TRUE(editAndSave(fixture(name), op.choice, ColourFlags::None, out));
      ASSERT_EQ(run(std::string("jpegtran -copy none -trim ") + op.jpegtran + " -outfile '" + ref +
                    "' '" + fixture(name) + "'"),
                0);
      EXPECT_EQ(djpegPixels(out), djpegPixels(ref));
      expectSameCodedPart(out, ref);
    }
  }
}

TEST(BlockTransforms, GreyMatchesJpegtranGrayscale) {
  const std::string dir = tempDir();
  const std::string out = dir + "/out.jpg", ref = dir + "/ref.jpg";
  for (const char* name : {"s2x2_127x93.jpg", "s1x1_17x9.jpg", "s4x1_320x240.jpg", "s1x2_prog.jpg",
                           "grey_127x93.jpg", "im_420.jpg"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(editAndSave(fixture(name), 0, ColourFlags::Grey, out));
    ASSERT_EQ(run("jpegtran -copy none -grayscale -outfile '" + ref + "' '" + fixture(name) + "'"), 0);
    EXPECT_EQ(djpegPixels(out), djpegPixels(ref));
    // The single component's sampling factors may be written differently;
    // the tables and the entropy-coded data may not.
    const std::vector<Segment> a = codedPart(readFile(out)), b = codedPart(readFile(ref));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].marker != 0xC0) {
        EXPECT_TRUE(a[i].body == b[i].body) << "segment " << i;
      }
      EXPECT_TRUE(a[i].data == b[i].data) << "data after segment " << i;
    }
  }
}

// The blocks each component really has (padding past them is not compared:
// the encoder never writes it).
void expectSameCoefficients(const CoefficientImage& a, const CoefficientImage& b) {
  ASSERT_EQ(a.frame.width, b.frame.width);
  ASSERT_EQ(a.frame.height, b.frame.height);
  ASSERT_EQ(a.frame.componentCount(), b.frame.componentCount());
  for (int i = 0; i < a.frame.componentCount(); ++i) {
    const FrameComponent& ca = a.frame.components[i];
    const FrameComponent& cb = b.frame.components[i];
    EXPECT_EQ(ca.h, cb.h);
    EXPECT_EQ(ca.v, cb.v);
    EXPECT_EQ(a.quant.values[ca.quantTable], b.quant.values[cb.quantTable]) << "component " << i;
    for (int y = 0; y < ca.heightInBlocks; ++y) {
      for (int x = 0; x < ca.widthInBlocks; ++x) {
        const int16_t* pa = a.planes[i].block(y, x);
        const int16_t* pb = b.planes[i].block(y, x);
        ASSERT_TRUE(std::equal(pa, pa + 64, pb)) << "component " << i << " block " << x << "," << y;
      }
    }
  }
}

TEST(BlockTransforms, FourQuarterTurnsGiveBackTheCoefficientsAndTables) {
  for (const char* name : {"s1x1_320x240.jpg", "s2x1_320x240.jpg", "s1x2_320x240.jpg",
                           "s2x2_320x240.jpg", "s4x1_320x240.jpg", "grey_320x240.jpg"}) {
    SCOPED_TRACE(name);
    CollectingSink sink;
    Document doc;
    doc.displayDecode = false;
    ASSERT_TRUE(openDocument(doc, fixture(name), sink));
    const CoefficientImage before = coefficientsOf(doc.image.jpegBuffer);
    for (int turn = 0; turn < 4; ++turn) ASSERT_TRUE(rotateColour(doc, 1, ColourFlags::None, 0, 0, false, sink));
    expectSameCoefficients(before, coefficientsOf(doc.image.jpegBuffer));
    // Twice 270 and twice 180 come back too.
    for (int choice : {3, 3, 3, 3, 2, 2}) ASSERT_TRUE(rotateColour(doc, choice, ColourFlags::None, 0, 0, false, sink));
    expectSameCoefficients(before, coefficientsOf(doc.image.jpegBuffer));
  }
}

TEST(BlockTransforms, QuarterTurnsExchangeSamplingFactorsAndTransposeTables) {
  struct Case {
    const char* name;
    int h0, v0;  // first component's factors after a quarter turn
  } cases[] = {{"s2x1_320x240.jpg", 1, 2}, {"s2x2_320x240.jpg", 2, 2}, {"s4x1_320x240.jpg", 1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CollectingSink sink;
    Document doc;
    doc.displayDecode = false;
    ASSERT_TRUE(openDocument(doc, fixture(c.name), sink));
    const CoefficientImage before = coefficientsOf(doc.image.jpegBuffer);
    ASSERT_TRUE(rotateColour(doc, 1, ColourFlags::None, 0, 0, false, sink));
    const CoefficientImage after = coefficientsOf(doc.image.jpegBuffer);
    EXPECT_EQ(after.frame.width, 240);
    EXPECT_EQ(after.frame.height, 320);
    EXPECT_EQ(after.frame.components[0].h, c.h0);
    EXPECT_EQ(after.frame.components[0].v, c.v0);
    for (int t = 0; t < 2; ++t) {
      for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) EXPECT_EQ(after.quant.values[t][8 * i + j], before.quant.values[t][8 * j + i]);
      }
    }
  }
}

// An edit of a progressive file leaves a baseline stream with the standard
// tables in memory; the save then writes what the options ask.
TEST(BlockTransforms, ProgressiveSourceBecomesBaselineInMemory) {
  const std::string dir = tempDir();
  CollectingSink sink;
  Document doc;
  ASSERT_TRUE(openDocument(doc, fixture("s2x2_prog.jpg"), sink));
  ASSERT_TRUE(doc.image.traits.progressive);
  ASSERT_TRUE(rotateColour(doc, 1, ColourFlags::None, 0, 0, false, sink));
  const std::vector<Segment> segs = test::splitSegments(doc.image.jpegBuffer);
  EXPECT_GE(test::findSegment(segs, 0xC0), 0);
  EXPECT_LT(test::findSegment(segs, 0xC2), 0);
  EXPECT_LT(test::findSegment(segs, 0xDD), 0);
  EXPECT_EQ(test::findSegment(segs, 0xDA, 1), -1);  // one scan
  // The standard tables: jpegtran's plain output of the same turn has them.
  const std::string ref = dir + "/ref.jpg", mem = dir + "/mem.jpg";
  ASSERT_EQ(run("jpegtran -copy none -trim -rotate 90 -outfile '" + ref + "' '" + fixture("s2x2_prog.jpg") + "'"), 0);
  std::vector<uint8_t> stream = doc.image.jpegBuffer;
  test::writeFile(mem, stream);
  expectSameCodedPart(mem, ref);
  // The display was decoded again from the new stream.
  EXPECT_EQ(doc.image.bitmap.width, 80);
  EXPECT_EQ(doc.image.bitmap.height, 127);

  SaveOptions o;
  o.progressive = true;
  const std::string out = dir + "/out.jpg";
  ASSERT_TRUE(saveDocument(doc, out, o, sink));
  EXPECT_GE(test::findSegment(test::splitSegments(readFile(out)), 0xC2), 0);
  EXPECT_EQ(djpegPixels(out), djpegPixels(ref));
}

}  // namespace
}  // namespace fnw

namespace fnw {
namespace {

// Cut and damaged streams under every operation and colour edit: each pass
// either succeeds or fails with a code, and never reads outside its arrays.
TEST(BlockTransforms, DamagedStreamsNeverCrash) {
  const std::string dir = tempDir();
  const std::vector<uint8_t> good = readFile(fixture("s2x1_33x17.jpg"));
  std::vector<std::vector<uint8_t>> bad;
  for (std::size_t cut : {good.size() / 3, good.size() / 2, good.size() - 40}) {
    bad.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
  }
  for (std::size_t at : {good.size() / 2, good.size() * 3 / 4}) {
    std::vector<uint8_t> b = good;
    for (std::size_t i = at; i < at + 24 && i + 2 < b.size(); ++i) b[i] = static_cast<uint8_t>(b[i] * 37 + 11);
    bad.push_back(std::move(b));
  }
  const ColourFlags colours[] = {ColourFlags::None, ColourFlags::Invert, ColourFlags::Grey,
                                 ColourFlags::Tint};
  for (std::size_t k = 0; k < bad.size(); ++k) {
    const std::string path = dir + "/bad" + std::to_string(k) + ".jpg";
    test::writeFile(path, bad[k]);
    for (int choice = 0; choice < 8; ++choice) {
      for (ColourFlags colour : colours) {
        CollectingSink sink;
        Document doc;
        doc.displayDecode = false;
        if (!openDocument(doc, path, sink)) continue;
        int code = 0;
        const bool ok = rotateColour(doc, choice, colour, 3, 4, false, sink, &code);
        EXPECT_TRUE(ok || code != 0 || !sink.messages.empty()) << k << " " << choice;
      }
    }
  }
}

}  // namespace
}  // namespace fnw
