// The save pass end to end: streams decoded to coefficients, written again
// with every option, checked against djpeg and jpegtran; metadata checked
// with exiftool; files never written onto the input or left half-written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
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
using test::tempDir;
using test::writeFile;

std::vector<std::string> allFixtures() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(FNW_FIXTURE_DIR)) {
    if (e.path().extension() == ".jpg") names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct PassRun {
  bool ok = false;
  int code = 0;
  std::vector<std::string> messages;
  std::vector<uint8_t> stream;  // the document's stream afterwards
};

// One pass over a stream held as the command-line tool holds it: the bytes
// and FF D9, the facts taken from the stream by the pass.
PassRun passOver(std::vector<uint8_t> bytes, SaveRequest r = {},
                 const TransformHooks& hooks = transformHooks()) {
  OpenImage image;
  image.jpegBuffer = std::move(bytes);
  image.jpegBuffer.push_back(0xFF);
  image.jpegBuffer.push_back(0xD9);
  r.image = &image;
  r.factsFromStream = true;
  CollectingSink sink;
  PassRun out;
  out.ok = runPass(r, hooks, sink, &out.code);
  out.messages = std::move(sink.messages);
  out.stream = std::move(image.jpegBuffer);
  return out;
}

SaveRequest toFile(const std::string& path) {
  SaveRequest r;
  r.op = EditOp::CropWrite;
  r.path = path;
  return r;
}

struct Options {
  const char* name;
  bool optimise, progressive, restart, successive;
  const char* cliFlags;
  const char* jpegtranFlags;  // nullptr: no jpegtran equivalent
};

const Options kOptions[] = {
    {"plain", false, false, false, true, "", "-copy none"},
    {"optimise", true, false, false, true, "--optimize", "-copy none -optimize"},
    {"progressive", false, true, false, true, "--progressive", "-copy none -progressive"},
    {"restart", false, false, true, true, "--restart", "-copy none -restart 1"},
    {"progressive, spectral only", false, true, false, false, "--progressive --no-successive",
     nullptr},
    {"optimised progressive with restarts", true, true, true, true,
     "--optimize --progressive --restart", "-copy none -progressive -restart 1"},
};

PassRun saveToFile(const std::string& src, const std::string& out, const Options& o) {
  SaveRequest r = toFile(out);
  r.optimise = o.optimise;
  r.progressive = o.progressive;
  r.restartPerRow = o.restart;
  r.successive = o.successive;
  return passOver(readFile(src), r);
}

// Everything but the metadata segments: tables, frame, scans and their data.
std::vector<Segment> codedPart(const std::vector<uint8_t>& file) {
  std::vector<Segment> all = test::splitSegments(file), kept;
  for (Segment& s : all) {
    if ((s.marker >= 0xE0 && s.marker <= 0xEF) || s.marker == 0xFE) continue;
    kept.push_back(std::move(s));
  }
  return kept;
}

// Every fixture, every option combination: the written file decodes to the
// source's pixels exactly, and where jpegtran has the same options its
// tables, frame, scan headers and entropy-coded data are byte-identical.
TEST(SavePass, EveryFixtureEveryOptionKeepsThePixelsAndMatchesJpegtran) {
  const std::string dir = tempDir();
  const std::vector<std::string> names = allFixtures();
  ASSERT_GT(names.size(), 40u);
  for (const std::string& name : names) {
    const std::string src = fixture(name);
    const std::string pixels = djpegPixels(src);
    ASSERT_FALSE(pixels.empty()) << name;
    for (const Options& o : kOptions) {
      SCOPED_TRACE(name + ", " + o.name);
      const std::string out = dir + "/out.jpg";
      const PassRun pass = saveToFile(src, out, o);
      ASSERT_TRUE(pass.ok) << (pass.messages.empty() ? "" : pass.messages.front());
      EXPECT_TRUE(pass.messages.empty());
      EXPECT_EQ(djpegPixels(out), pixels);
      if (o.jpegtranFlags == nullptr) continue;
      const std::string ref = dir + "/ref.jpg";
      ASSERT_EQ(run(std::string("jpegtran ") + o.jpegtranFlags + " -outfile '" + ref + "' '" +
                    src + "'"),
                0);
      const std::vector<Segment> ours = codedPart(readFile(out));
      const std::vector<Segment> theirs = codedPart(readFile(ref));
      ASSERT_EQ(ours.size(), theirs.size());
      for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].marker, theirs[i].marker) << "segment " << i;
        EXPECT_TRUE(ours[i].body == theirs[i].body) << "segment " << i;
        EXPECT_TRUE(ours[i].data == theirs[i].data) << "data after segment " << i;
      }
    }
  }
}

// An in-memory pass (what every edit runs) replaces the document's stream
// with a baseline one that decodes to the same pixels, and works from the
// document's decoded facts.
TEST(SavePass, InMemoryPassReplacesTheStream) {
  const std::string src = fixture("s2x2_prog.jpg");
  OpenImage image;
  CollectingSink openSink;
  ASSERT_TRUE(openPicture(image, src, true, openSink));
  SaveRequest r;
  r.image = &image;
  r.op = EditOp::None;
  CollectingSink sink;
  ASSERT_TRUE(runSavePass(r, sink));
  EXPECT_TRUE(sink.messages.empty());
  const std::string out = tempDir() + "/mem.jpg";
  writeFile(out, image.jpegBuffer);
  EXPECT_EQ(djpegPixels(out), djpegPixels(src));
  // Baseline with the standard tables and nothing after EOI.
  const std::vector<Segment> segs = test::splitSegments(image.jpegBuffer);
  EXPECT_GE(test::findSegment(segs, 0xC0), 0);
  EXPECT_LT(test::findSegment(segs, 0xC2), 0);
  ASSERT_GE(image.jpegBuffer.size(), 2u);
  EXPECT_EQ(image.jpegBuffer[image.jpegBuffer.size() - 2], 0xFF);
  EXPECT_EQ(image.jpegBuffer.back(), 0xD9);
  EXPECT_EQ(image.jpegBuffer.size(), readFile(out).size());
}

// A failed pass leaves the document's stream exactly as it was and shows the
// pass's code.
TEST(SavePass, FailedPassLeavesTheStreamAlone) {
  OpenImage image;
  CollectingSink openSink;
  ASSERT_TRUE(openPicture(image, fixture("s2x1_127x93.jpg"), true, openSink));
  const std::vector<uint8_t> before = image.jpegBuffer;

  // An operation that fails after the metadata has been written, with its
  // own code or without one: the pass fails either way.
  SaveRequest r;
  r.image = &image;
  for (int given : {15, 0}) {
    TransformHooks failing = transformHooks();
    failing.applyTransform = given == 15 ? [](EncodeJob&, TransformSource&, TransformRequest&,
                                               MessageSink&, int& errorCode) {
      errorCode = 15;
      return false;
    } : [](EncodeJob&, TransformSource&, TransformRequest&, MessageSink&, int&) { return false; };
    CollectingSink sink;
    int code = 0;
    EXPECT_FALSE(runPass(r, failing, sink, &code));
    const int expected = given == 15 ? 15 : kErrMissingBlocks;
    EXPECT_EQ(code, expected);
    EXPECT_EQ(sink.messages, std::vector<std::string>{"変換エラー：" + std::to_string(expected)});
    EXPECT_EQ(image.jpegBuffer, before);
  }

  // A stream that cannot be read: the same.
  image.jpegBuffer[0] = 0x00;
  const std::vector<uint8_t> broken = image.jpegBuffer;
  CollectingSink sink2;
  int code = 0;
  EXPECT_FALSE(runSavePass(r, sink2, &code));
  EXPECT_EQ(code, 31);
  EXPECT_EQ(sink2.messages, std::vector<std::string>{"変換エラー：31"});
  EXPECT_EQ(image.jpegBuffer, broken);

  // No document at all: silently false.
  OpenImage empty;
  r.image = &empty;
  CollectingSink sink3;
  EXPECT_FALSE(runSavePass(r, sink3, &code));
  EXPECT_TRUE(sink3.messages.empty());
}

// Streams the reader refuses fail the pass with its code, never a crash.
TEST(SavePass, RefusedSourcesFailWithTheirCode) {
  const std::vector<uint8_t> good = readFile(fixture("s2x2_17x9.jpg"));
  const std::vector<Segment> segs = test::splitSegments(good);
  const int sof = test::findSegment(segs, 0xC0);
  const int sos = test::findSegment(segs, 0xDA);
  ASSERT_GT(sof, 0);
  ASSERT_GT(sos, sof);
  auto edited = [&](auto change) {
    std::vector<Segment> s = segs;
    change(s);
    return test::joinSegments(s);
  };
  auto bare = [](uint8_t marker) {
    Segment m;
    m.marker = marker;
    m.hasLength = false;
    return m;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    int code;
  } cases[] = {
      {"garbage before SOI", [&] { auto v = good; v.insert(v.begin(), 0x00); return v; }(), 31},
      {"empty file", {}, 31},
      {"second SOI", edited([&](auto& s) { s.insert(s.begin() + 1, bare(0xD8)); }), 36},
      {"second SOF", edited([&](auto& s) { s.insert(s.begin() + sof, s[sof]); }), 33},
      {"SOS before SOF", edited([&](auto& s) { std::swap(s[sof], s[sos]); }), 37},
      {"EOI after the frame header", edited([&](auto& s) { s.insert(s.begin() + sof + 1, bare(0xD9)); }),
       34},
      {"unknown marker", edited([&](auto& s) { s.insert(s.begin() + 1, bare(0x02)); }), 38},
  };
  for (const Case& c : cases) {
    const PassRun run = passOver(c.stream);
    EXPECT_FALSE(run.ok) << c.what;
    EXPECT_EQ(run.code, c.code) << c.what;
    EXPECT_EQ(run.messages, std::vector<std::string>{"変換エラー：" + std::to_string(c.code)})
        << c.what;
  }
  // Lossless, hierarchical and arithmetic frames are refused with the code
  // of their kind.
  const std::pair<uint8_t, int> refused[] = {{0xC3, 35}, {0xC5, 35}, {0xCF, 35}, {0xC9, kErrArithmetic}, {0xCA, kErrArithmetic}};
  for (const auto& [marker, code] : refused) {
    const PassRun run = passOver(edited([&](auto& s) { s[sof].marker = marker; }));
    EXPECT_FALSE(run.ok) << int(marker);
    EXPECT_EQ(run.code, code) << int(marker);
    EXPECT_EQ(run.messages.size(), 1u);
  }
}

// Damaged streams of every kind: cut anywhere or with changed bytes, the pass
// either succeeds or fails with a code; it never crashes (the sanitizer build
// watches the reads).
TEST(SavePass, DamagedStreamsNeverCrash) {
  const std::vector<uint8_t> good = readFile(fixture("s2x1_33x17.jpg"));
  ASSERT_FALSE(good.empty());
  unsigned seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> damaged = good;
    if (round % 3 == 0) {
      damaged.resize(next() % good.size());
    } else {
      for (int k = 0; k < 1 + round % 5; ++k) {
        damaged[next() % good.size()] = static_cast<uint8_t>(next() >> 16);
      }
    }
    const PassRun run = passOver(damaged);
    EXPECT_EQ(run.ok, run.code == 0);
    if (run.ok) {
      EXPECT_EQ(test::splitSegments(run.stream).back().marker, 0xD9);
    }
  }
}

// Passes on different documents may run at once: each owns its state.
TEST(SavePass, ParallelPassesGiveTheSameStreams) {
  const std::vector<std::string> names = {"s2x2_320x240.jpg", "s1x1_prog.jpg", "grey_prog.jpg",
                                          "rgb_127x93.jpg", "cmyk.jpg", "s4x1_rst1.jpg"};
  auto passOf = [](const std::string& name, bool progressive) {
    SaveRequest r;
    r.progressive = progressive;
    PassRun run = passOver(readFile(fixture(name)), r);
    return run.ok ? run.stream : std::vector<uint8_t>{};
  };
  std::vector<std::vector<uint8_t>> alone, together(names.size() * 2);
  for (const auto& n : names) {
    alone.push_back(passOf(n, false));
    alone.push_back(passOf(n, true));
  }
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < together.size(); ++i) {
    threads.emplace_back([&, i] { together[i] = passOf(names[i / 2], i % 2 == 1); });
  }
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < alone.size(); ++i) {
    EXPECT_FALSE(alone[i].empty());
    EXPECT_TRUE(alone[i] == together[i]) << names[i / 2];
  }
}

// ---------------------------------------------------------------------------
// Entropy coding split across threads down to one MCU row a piece gives the
// streams coded on one thread, which the tests above hold to jpegtran's.

// The operations' destination, then coding split as far as it goes: 3
// threads (so pieces of unequal row counts), pieces of one block or more.
bool splitCoding(EncodeJob& destination, TransformSource& source, TransformRequest& request, int& errorCode) {
  if (!adjustDestination(destination, source, request, errorCode)) return false;
  destination.options.threads = 3;
  destination.options.minBlocksPerChunk = 1;
  return true;
}

// The same on one thread.
bool oneThread(EncodeJob& destination, TransformSource& source, TransformRequest& request, int& errorCode) {
  if (!adjustDestination(destination, source, request, errorCode)) return false;
  destination.options.threads = 1;
  return true;
}

TEST(ThreadedCodingPass, EveryFixtureOrientationAndOptionGivesTheOneThreadStream) {
  const std::vector<std::string> names = allFixtures();
  ASSERT_GT(names.size(), 40u);

  TransformHooks split = transformHooks(), single = transformHooks();
  split.adjustDestination = &splitCoding;
  single.adjustDestination = &oneThread;

  std::vector<Options> options(std::begin(kOptions), std::end(kOptions));
  options.push_back({"optimise with restarts", true, false, true, true, "", nullptr});
  const EditOp ops[] = {EditOp::None,           EditOp::Rotate90,  EditOp::Rotate180, EditOp::Rotate270,
                        EditOp::MirrorVertical, EditOp::Transpose, EditOp::Transverse};
  std::size_t coded = 0;
  for (const std::string& name : names) {
    const std::vector<uint8_t> bytes = readFile(fixture(name));
    for (EditOp op : ops)
      for (const Options& o : options) {
        SCOPED_TRACE(name + ", op " + std::to_string(static_cast<int>(op)) + ", " + o.name);
        SaveRequest r;
        r.op = op;
        r.optimise = o.optimise;
        r.progressive = o.progressive;
        r.restartPerRow = o.restart;
        r.successive = o.successive;
        const PassRun one = passOver(bytes, r, single);
        const PassRun many = passOver(bytes, r, split);
        // A fixture the pass refuses is refused either way.
        EXPECT_EQ(one.ok, many.ok);
        EXPECT_EQ(one.code, many.code);
        EXPECT_TRUE(one.stream == many.stream);
        coded += one.ok;
      }
  }
  EXPECT_GT(coded, names.size() * 30);
}

// ---------------------------------------------------------------------------
// Writing files.

bool noTemporaryLeft(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().rfind(".fnw-", 0) == 0) return false;
  }
  return true;
}

TEST(SavePass, NeverWritesOntoTheInput) {
  const std::string dir = tempDir();
  const std::string input = dir + "/in.jpg";
  fs::copy_file(fixture("s2x2_127x93.jpg"), input);
  fs::create_directory(dir + "/sub");
  fs::create_hard_link(input, dir + "/hard.jpg");
  fs::create_symlink(input, dir + "/soft.jpg");
  const std::vector<uint8_t> before = readFile(input);
  for (const std::string& out : {input, dir + "/sub/../in.jpg", dir + "/./in.jpg",
                                 dir + "/hard.jpg", dir + "/soft.jpg"}) {
    SaveRequest r = toFile(out);
    r.sourcePath = input;
    const PassRun run = passOver(readFile(input), r);
    EXPECT_FALSE(run.ok) << out;
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0],
              "入力ファイルへの上書きはできません。\nファイル名または出力フォルダーを変更して、"
              "保存して下さい。");
  }
  EXPECT_EQ(readFile(input), before);
  EXPECT_TRUE(noTemporaryLeft(dir));
}

TEST(SavePass, FailedWriteLeavesNoFile) {
  const std::string dir = tempDir();
  fs::create_directory(dir + "/taken.jpg");  // a folder where the file should go
  for (const std::string& out : {dir + "/missing/out.jpg", dir + "/taken.jpg", std::string()}) {
    const PassRun run = passOver(readFile(fixture("s1x1_17x9.jpg")), toFile(out));
    EXPECT_FALSE(run.ok) << out;
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].rfind("書き込みできません。", 0), 0u) << run.messages[0];
  }
  EXPECT_FALSE(fs::exists(dir + "/missing"));
  EXPECT_TRUE(fs::is_directory(dir + "/taken.jpg"));
  EXPECT_TRUE(noTemporaryLeft(dir));
}

// Writing over an existing output replaces it whole.
TEST(SavePass, ReplacesAnExistingOutput) {
  const std::string dir = tempDir();
  const std::string out = dir + "/out.jpg";
  writeFile(out, std::vector<uint8_t>(100000, 'x'));
  ASSERT_TRUE(saveToFile(fixture("grey_17x9.jpg"), out, kOptions[0]).ok);
  EXPECT_EQ(djpegPixels(out), djpegPixels(fixture("grey_17x9.jpg")));
  EXPECT_TRUE(noTemporaryLeft(dir));
}


// The command-line tool and the batch let a save free the document's stream
// once it is read: the file must be the same, and the stream gone, whichever
// way the pass runs (by rows, whole picture, failing after the read).
TEST(SavePass, ReleasingTheStreamWritesTheSameFile) {
  struct Case {
    const char* fixture;
    bool progressive;
  } cases[] = {{"s2x2_320x240.jpg", false}, {"s2x2_320x240.jpg", true}, {"s2x2_prog.jpg", false},
               {"large_444.jpg", true}};
  const std::string dir = tempDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::vector<std::vector<uint8_t>> files;
    for (bool release : {false, true}) {
      OpenImage image;
      image.jpegBuffer = test::withEoi(readFile(fixture(c.fixture)));
      SaveRequest r = toFile(dir + (release ? "/released.jpg" : "/kept.jpg"));
      r.image = &image;
      r.factsFromStream = true;
      r.progressive = c.progressive;
      r.releaseStream = release;
      CollectingSink sink;
      ASSERT_TRUE(runSavePass(r, sink));
      EXPECT_EQ(image.jpegBuffer.empty(), release);
      files.push_back(readFile(r.path));
    }
    EXPECT_TRUE(files[0] == files[1]);
  }
  // A source that fails once read leaves no half-given-back stream behind.
  {
    // Half the data, then a second frame header: the read fails at the end.
    const std::vector<uint8_t> whole = readFile(fixture("large_444.jpg"));
    const std::vector<Segment> segs = test::splitSegments(whole);
    std::vector<uint8_t> broken(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
    const std::vector<uint8_t> sof = test::joinSegments({segs[static_cast<std::size_t>(test::findSegment(segs, 0xC0))]});
    broken.insert(broken.end(), sof.begin(), sof.end());
    OpenImage image;
    image.jpegBuffer = broken;
    SaveRequest r = toFile(dir + "/broken.jpg");
    r.image = &image;
    r.factsFromStream = true;
    r.progressive = true;
    r.releaseStream = true;
    CollectingSink sink;
    int code = 0;
    EXPECT_FALSE(runSavePass(r, sink, &code));
    EXPECT_NE(code, 0);
    EXPECT_TRUE(image.jpegBuffer.empty());
  }
  // An in-memory pass keeps its (new) stream whatever the flag says.
  OpenImage image;
  image.jpegBuffer = test::withEoi(readFile(fixture("s2x2_prog.jpg")));
  SaveRequest r;
  r.image = &image;
  r.factsFromStream = true;
  r.releaseStream = true;
  CollectingSink sink;
  ASSERT_TRUE(runSavePass(r, sink));
  EXPECT_FALSE(image.jpegBuffer.empty());
}

// ---------------------------------------------------------------------------
// Passes to a file write their output in pieces as it is produced.

platform::LocalTime fixedTime() { return {2024, 5, 6, 7, 8, 9}; }

// The file a pass streams out, in pieces from one byte up, holds exactly the
// stream the same pass leaves in memory, for every kind of output.
TEST(StreamedSavePass, FileEqualsTheInMemoryStreamWhateverThePieceSize) {
  const std::string dir = tempDir();
  const std::string out = dir + "/out.jpg";
  for (const char* name : {"large_444.jpg", "large_rst_row.jpg", "exif_o6_date.jpg", "grey_prog.jpg",
                           "cmyk.jpg", "s4x1_33x17.jpg"}) {
    const std::vector<uint8_t> source = readFile(fixture(name));
    for (const Options& o : kOptions) {
      SaveRequest r;
      r.optimise = o.optimise;
      r.progressive = o.progressive;
      r.restartPerRow = o.restart;
      r.successive = o.successive;
      r.clock = fixedTime;
      const PassRun inMemory = passOver(source, r);
      ASSERT_TRUE(inMemory.ok) << name << ", " << o.name;
      for (std::size_t piece : {std::size_t{1}, std::size_t{4096}, OutputBuffer::kDefaultDrainThreshold}) {
        SCOPED_TRACE(std::string(name) + ", " + o.name + ", pieces of " + std::to_string(piece));
        SaveRequest f = r;
        f.writeFile = true;
        f.path = out;
        f.outputChunkBytes = piece;
        const PassRun toFile = passOver(source, f);
        ASSERT_TRUE(toFile.ok) << (toFile.messages.empty() ? "" : toFile.messages.front());
        EXPECT_TRUE(readFile(out) == inMemory.stream);
        EXPECT_TRUE(noTemporaryLeft(dir));
      }
    }
  }
}

// A pass that fails after part of its output has gone to the file, or whose
// file fails under it, leaves no file and no temporary file behind, and an
// existing file as it was.
TEST(StreamedSavePass, PassFailingHalfWayLeavesNoFile) {
  // Fails after the metadata is written.
  TransformHooks failingOperation = transformHooks();
  failingOperation.applyTransform = [](EncodeJob&, TransformSource&, TransformRequest&, MessageSink&,
                                       int& errorCode) {
    errorCode = 15;
    return false;
  };
  // Fails in the last MCU row of the scan data: a coefficient no table codes.
  TransformHooks failingEncoder = transformHooks();
  failingEncoder.applyTransform = [](EncodeJob& job, TransformSource& source, TransformRequest& request,
                                     MessageSink& sink, int& errorCode) {
    if (!applyTransform(job, source, request, sink, errorCode)) return false;
    auto* blocks = const_cast<BlockArray*>(job.components[0].blocks);
    blocks->block(blocks->blocksHigh - 1, 0)[1] = 30000;
    return true;
  };
  struct Case {
    const char* what;
    const TransformHooks& hooks;
    bool progressive;
    std::string message;
  } cases[] = {
      {"operation fails", failingOperation, false, "変換エラー：15"},
      {"encoder fails in the scan data", failingEncoder, false, "変換エラー：13"},
      {"encoder fails in a progressive scan", failingEncoder, true, "変換エラー：13"},
  };
  const std::vector<uint8_t> source = readFile(fixture("large_444.jpg"));
  for (const Case& c : cases) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (existing ? ", replacing" : ", new file"));
      const std::string dir = tempDir();
      const std::string out = dir + "/out.jpg";
      const std::vector<uint8_t> old(5000, 'x');
      if (existing) writeFile(out, old);
      OpenImage image;
      image.jpegBuffer = source;
      SaveRequest r = toFile(out);
      r.image = &image;
      r.factsFromStream = true;
      r.progressive = c.progressive;
      r.outputChunkBytes = 1000;
      CollectingSink sink;
      int code = 0;
      EXPECT_FALSE(runPass(r, c.hooks, sink, &code));
      EXPECT_EQ(sink.messages, std::vector<std::string>{c.message});
      EXPECT_TRUE(noTemporaryLeft(dir));
      if (existing) {
        EXPECT_TRUE(readFile(out) == old);
      } else {
        EXPECT_FALSE(fs::exists(out));
      }
    }
  }

  // The disk fills up after the first piece: the write failure is reported
  // as for any file that cannot be written.
  for (std::size_t piece : {std::size_t{1}, std::size_t{1000}, OutputBuffer::kDefaultDrainThreshold}) {
    SaveRequest r = toFile("/dev/full");
    r.outputChunkBytes = piece;
    const PassRun run = passOver(source, r);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.messages, std::vector<std::string>{"書き込みできません。\ncannot write /dev/full: "
                                                     "No space left on device"});
  }
}

}  // namespace
}  // namespace fnw
