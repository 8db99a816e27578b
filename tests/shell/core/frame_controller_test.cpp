/*
 * Drives FrameController end to end against real JPEG fixtures and the jpegtran and djpeg tools. A
 * RecordingHost stands in for the window and logs every host call in order, and a CollectingSink
 * gathers user messages. Tests open a file, change mode or run a pass, then check the document
 * stream, the decoded bitmap, the host log and messages; saved files and streams are compared
 * pixel for pixel with what jpegtran produces. The frame is built on the fixture's settings, host
 * and sink, and SetUp points the host at the frame's state so startCrop can read the remembered
 * crop.
 */
#include "shell/core/frame_controller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "ops/date_stamp.h"
#include "ops/paste_command.h"
#include "ops/paste_pixels.h"
#include "res/string_table.h"
#include "test_support.h"

namespace fnw::shell {
namespace {

namespace fs = std::filesystem;
using test::fixture;

// Exact message expected in the sink when a path cannot be opened as a file.
constexpr std::string_view kNotFound = "ファイルが見つかりません";

// The window as the frame sees it: every call recorded in order.
struct RecordingHost : FrameHost {
  // Set in SetUp, because the frame that owns the state is built after the host. startCrop
  // dereferences it, so it must be set before any crop starts.
  const FrameState* state = nullptr;

  struct CropStart {
    bool remembered = false;
    PixelRect rect;
  };

  // Every call in arrival order, as "name" or "status:text". The ordering tests search it with
  // indexOf.
  std::vector<std::string> events;
  std::vector<std::string> statuses;
  std::vector<std::string> titles;
  std::vector<std::pair<bool, bool>> bars;
  std::vector<bool> pictures;  // resetView of each pictureChanged
  std::vector<CropStart> cropStarts;
  int modeLeftCalls = 0;
  int placementStarts = 0;
  bool busy = false;

  void setStatus(std::string_view text) override {
    statuses.emplace_back(text);
    events.push_back("status:" + std::string(text));
  }
  void setBusy(bool on) override {
    busy = on;
    events.push_back(on ? "busy" : "idle");
  }
  void setTitle(const std::string& title) override {
    titles.push_back(title);
    events.push_back("title");
  }
  void showBars(bool cropBar, bool brightnessBar) override {
    bars.emplace_back(cropBar, brightnessBar);
    events.push_back("bars");
  }
  void pictureChanged(bool resetView) override {
    pictures.push_back(resetView);
    events.push_back(resetView ? "picture:reset" : "picture");
  }
  void modeLeft() override {
    ++modeLeftCalls;
    events.push_back("modeLeft");
  }
  // The view reads the remembered crop when it starts the rectangle.
  void startCrop() override {
    cropStarts.push_back({state->rememberedCrop, state->rememberedRect});
    events.push_back("startCrop");
  }
  void startPlacement() override {
    ++placementStarts;
    events.push_back("startPlacement");
  }
  void redraw(bool erase) override { events.push_back(erase ? "redraw:erase" : "redraw"); }
  void stopThumbnails() override { events.push_back("stopThumbnails"); }
  void resumeThumbnails() override { events.push_back("resumeThumbnails"); }

  // Clears every record but keeps the state pointer, so later checks see only what happens after
  // this point.
  void forget() { *this = RecordingHost{state}; }
  explicit RecordingHost(const FrameState* s = nullptr) : state(s) {}
};

// Position of `event` in the log at or after `from`; -1 when absent.
int indexOf(const std::vector<std::string>& events, const std::string& event, int from = 0) {
  // Matches whole entries only, so "status:" finds the cleared status and not "status:" followed
  // by text.
  for (int i = from; i < static_cast<int>(events.size()); ++i)
    if (events[static_cast<std::size_t>(i)] == event) return i;
  return -1;
}

void expectRect(const PixelRect& a, const PixelRect& b) {
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.right, b.right);
  EXPECT_EQ(a.bottom, b.bottom);
}

// Fills a 3-byte-per-pixel image, writing each pixel in blue, green, red byte order.
PixelImage solid(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  PixelImage img;
  img.allocate(width, height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = img.row(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = b;
      row[3 * x + 1] = g;
      row[3 * x + 2] = r;
    }
  }
  return img;
}

const uint8_t* pixel(const PixelImage& img, int x, int y) { return img.row(y) + 3 * x; }

// Every pixel outside the blocks that `touched` reaches is the same in both
// pictures; returns how many pixels inside them differ.
int expectOnlyTouchedBlocksChanged(const PixelImage& before, const PixelImage& after,
                                   const PixelRect& touched, int blockW, int blockH) {
  EXPECT_EQ(before.width, after.width);
  EXPECT_EQ(before.height, after.height);
  // Rounds the touched rectangle outward to whole blocks. For (21, 13, 31, 20) with 8 x 8 blocks
  // that gives x 16..32 and y 8..24.
  const int bx0 = touched.left / blockW * blockW, by0 = touched.top / blockH * blockH;
  const int bx1 = (touched.right + blockW - 1) / blockW * blockW;
  const int by1 = (touched.bottom + blockH - 1) / blockH * blockH;
  int outside = 0, inside = 0;
  for (int y = 0; y < before.height; ++y) {
    for (int x = 0; x < before.width; ++x) {
      const bool same = std::equal(pixel(before, x, y), pixel(before, x, y) + 3, pixel(after, x, y));
      const bool in = x >= bx0 && x < bx1 && y >= by0 && y < by1;
      if (!same && in) ++inside;
      // Only the first stray pixel is reported, so a broken paste does not flood the log; the
      // count still ends up in the EXPECT below.
      if (!same && !in && outside++ == 0)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside the touched blocks changed";
    }
  }
  EXPECT_EQ(outside, 0);
  return inside;
}

// The mean over the pixels of `img` inside `rect` of their largest channel
// difference from the colour (r, g, b).
double meanDistance(const PixelImage& img, const PixelRect& rect, uint8_t r, uint8_t g, uint8_t b) {
  long sum = 0;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) {
      const uint8_t* p = pixel(img, x, y);
      // Bytes are stored blue, green, red, so p[0] is compared with b and p[2] with r.
      sum += std::max({std::abs(p[0] - b), std::abs(p[1] - g), std::abs(p[2] - r)});
    }
  return static_cast<double>(sum) / (rect.width() * rect.height());
}

// Offset of the first segment with `marker` among the header segments.
std::size_t segmentOffset(const std::vector<uint8_t>& stream, uint8_t marker) {
  // Starts after the two-byte start-of-image marker. Each segment's two-byte big-endian length
  // counts itself but not the marker, hence the extra 2. The walk stops at start of scan, where
  // header segments end.
  std::size_t i = 2;
  while (i + 4 <= stream.size() && stream[i] == 0xFF) {
    if (stream[i + 1] == marker) return i;
    if (stream[i + 1] == 0xDA) break;
    i += 2 + (std::size_t{stream[i + 2]} << 8 | stream[i + 3]);
  }
  // Returns 0 after recording the failure, so callers still get an index inside the stream.
  ADD_FAILURE() << "no marker " << int{marker};
  return 0;
}

// djpeg's pixels of the stream that jpegtran makes of `source` with `args`.
std::string jpegtranPixels(const std::string& source, const std::string& args) {
  // The output is overwritten on each call, so its pixels must be read before the next one.
  const std::string out = test::tempDir() + "/jpegtran.jpg";
  EXPECT_EQ(test::run("jpegtran " + args + " -outfile '" + out + "' '" + source + "'"), 0) << args;
  return test::djpegPixels(out);
}

std::string streamPixels(const std::vector<uint8_t>& stream) {
  const std::string path = test::tempDir() + "/stream.jpg";
  test::writeFile(path, stream);
  return test::djpegPixels(path);
}

std::string copyTo(const std::string& dir, const std::string& name, const std::string& source) {
  const std::string path = dir + "/" + name;
  fs::copy_file(source, path, fs::copy_options::overwrite_existing);
  return path;
}

// A picture with a shooting date that is large enough for the date size to
// change the stamp: the Exif segment of exif_o6_date.jpg laid into a 320x240
// picture after its JFIF segment.
std::string datedPicture(const std::string& dir) {
  const std::vector<uint8_t> dated = test::readFile(fixture("exif_o6_date.jpg"));
  const std::size_t app1 = segmentOffset(dated, 0xE1);
  // End of the Exif segment: its offset, plus 2 for the marker, plus its length.
  const std::size_t app1End = app1 + 2 + (std::size_t{dated[app1 + 2]} << 8 | dated[app1 + 3]);
  std::vector<uint8_t> plain = test::readFile(fixture("s1x1_320x240.jpg"));
  const std::size_t app0 = segmentOffset(plain, 0xE0);
  // The copy goes in right after the plain picture's JFIF segment, so that segment stays first.
  const std::size_t at = app0 + 2 + (std::size_t{plain[app0 + 2]} << 8 | plain[app0 + 3]);
  plain.insert(plain.begin() + static_cast<long>(at), dated.begin() + static_cast<long>(app1),
               dated.begin() + static_cast<long>(app1End));
  const std::string path = dir + "/dated.jpg";
  test::writeFile(path, plain);
  return path;
}

std::set<std::string> listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class Frame : public ::testing::Test {
 protected:
  // The host is declared before the frame and cannot be given the state at construction.
  void SetUp() override { host.state = &frame.state(); }

  // Asserts a clean open and then forgets the opening's host calls. The message is only built when
  // the ASSERT fails, so the [0] index is read only when there is a message.
  void open(const std::string& path) {
    frame.openPath(path);
    ASSERT_TRUE(frame.state().hasPicture()) << path;
    ASSERT_TRUE(sink.messages.empty()) << sink.messages[0];
    host.forget();
  }
  FrameState& st() { return frame.state(); }
  bool save(const std::string& path, const SaveOptions& options = {},
            const SplitPageOptions& page = {}) {
    // A default SplitHost is passed for split saves.
    return frame.save(path, options, page, SplitHost{});
  }

  settings::Settings settings;
  RecordingHost host;
  CollectingSink sink;
  // Constructed from the three members above it, so it must stay declared after them.
  FrameController frame{settings, host, sink};
};

// ---------------------------------------------------------------- opening

TEST_F(Frame, TitleNamesThePictureItsColourMcuAndStreamLetters) {
  struct Case {
    const char* file;
    const char* title;
  } cases[] = {
      {"s2x2_127x93.jpg", "Fennaway　　s2x2_127x93.jpg　(127x93)  [YCbCr : 16x16  ]"},
      // Progressive streams from cjpeg always carry their own tables.
      {"s2x2_prog.jpg", "Fennaway　　s2x2_prog.jpg　(127x93)  [YCbCr : 16x16  PO]"},
      {"s1x1_opt.jpg", "Fennaway　　s1x1_opt.jpg　(320x240)  [YCbCr : 8x8  O]"},
      {"s2x1_rst1.jpg", "Fennaway　　s2x1_rst1.jpg　(127x93)  [YCbCr : 16x8  R]"},
      {"s1x2_rst1.jpg", "Fennaway　　s1x2_rst1.jpg　(127x93)  [YCbCr : 8x16  R]"},
      {"grey_17x9.jpg", "Fennaway　　grey_17x9.jpg　(17x9)  [GS : 8x8  ]"},
      {"rgb_127x93.jpg", "Fennaway　　rgb_127x93.jpg　(127x93)  [RGB : 8x8  ]"},
      // ImageMagick writes four components as YCCK with its own tables.
      {"cmyk.jpg", "Fennaway　　cmyk.jpg　(64x48)  [YCCK : 8x8  O]"},
  };
  // Each open must set exactly one title. The bracket shows the colour model and the MCU size in
  // pixels: 16x8 for 2x1 sampling, 8x16 for 1x2. Letters after it vary with how the stream was
  // written.
  for (const Case& c : cases) {
    host.forget();
    frame.openPath(fixture(c.file));
    ASSERT_EQ(host.titles.size(), 1u) << c.file;
    EXPECT_EQ(host.titles[0], c.title);
    EXPECT_TRUE(sink.messages.empty()) << c.file;
  }
}

// The extension check ignores case: ".JPE" opens as a picture, and the title keeps the name as
// written.
TEST_F(Frame, UpperCaseJpeExtensionOpens) {
  const std::string dir = test::tempDir();
  const std::string path = copyTo(dir, "Pic.JPE", fixture("s2x2_17x9.jpg"));
  frame.openPath(path);
  EXPECT_TRUE(frame.facts().pictureOpen);
  EXPECT_EQ(st().doc.path, path);
  ASSERT_EQ(host.titles.size(), 1u);
  EXPECT_EQ(host.titles[0], "Fennaway　　Pic.JPE　(17x9)  [YCbCr : 16x16  ]");
}

// The order is: busy, the reading status, thumbnails stopped, picture reset, thumbnails resumed,
// status cleared, idle, and finally an erasing redraw.
TEST_F(Frame, OpeningShowsReadingWhileBusyAndClearsItAfter) {
  frame.openPath(fixture("s2x2_127x93.jpg"));
  EXPECT_EQ(host.statuses, (std::vector<std::string>{std::string(literal::kReading), ""}));
  const auto& e = host.events;
  const int busy = indexOf(e, "busy");
  const int reading = indexOf(e, "status:" + std::string(literal::kReading));
  const int stop = indexOf(e, "stopThumbnails");
  const int picture = indexOf(e, "picture:reset");
  const int resume = indexOf(e, "resumeThumbnails");
  const int cleared = indexOf(e, "status:");
  const int idle = indexOf(e, "idle");
  ASSERT_GE(busy, 0);
  EXPECT_LT(busy, reading);
  EXPECT_LT(reading, stop);  // the thumbnails stop before the decode
  EXPECT_LT(stop, picture);
  EXPECT_LT(picture, resume);
  EXPECT_LT(resume, cleared);
  EXPECT_LT(cleared, idle);
  EXPECT_FALSE(host.busy);
  EXPECT_EQ(e.back(), "redraw:erase");
}

// Crop mode is entered first so that the failed open is seen to reset the mode to None. The title
// falls back to the bare name with no picture part.
TEST_F(Frame, MissingFileEmptiesTheDocument) {
  open(fixture("s2x2_127x93.jpg"));
  frame.toggleCrop();
  host.forget();
  frame.openPath(test::tempDir() + "/gone.jpg");
  EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(kNotFound)});
  EXPECT_EQ(host.titles, std::vector<std::string>{"Fennaway"});
  EXPECT_TRUE(st().doc.path.empty());
  EXPECT_FALSE(st().hasPicture());
  EXPECT_TRUE(st().doc.image.bitmap.empty());
  EXPECT_EQ(st().mode, EditMode::None);
  EXPECT_FALSE(frame.facts().pathCurrent);
  EXPECT_FALSE(frame.facts().pictureOpen);
  // Nothing was read, so nothing was shown as reading.
  EXPECT_EQ(indexOf(host.statuses, std::string(literal::kReading)), -1);
  // With no path the reset command has nothing to read.
  host.forget();
  EXPECT_EQ(frame.reset(), std::nullopt);
  EXPECT_EQ(indexOf(host.events, "picture:reset"), -1);
}

// A folder or a pipe named like a picture is not a file to open; the pipe
// must be answered at once, not after a writer appears.
TEST_F(Frame, FolderOrPipeNamedLikeAPictureIsNotFound) {
  const std::string dir = test::tempDir();
  fs::create_directory(dir + "/album.jpg");
  // A fifo's plain open would block until a writer appears, so a hang here means the type check
  // came too late.
  ASSERT_EQ(::mkfifo((dir + "/pipe.jpg").c_str(), 0600), 0);
  // The good picture is reopened for each name, so every failure starts from an open document.
  for (const char* name : {"/album.jpg", "/pipe.jpg"}) {
    sink.messages.clear();
    open(fixture("s2x2_127x93.jpg"));
    frame.openPath(dir + name);
    EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(kNotFound)}) << name;
    EXPECT_EQ(host.titles, std::vector<std::string>{"Fennaway"}) << name;
    EXPECT_TRUE(st().doc.path.empty()) << name;
    EXPECT_FALSE(frame.facts().pictureOpen) << name;
  }
}

TEST_F(Frame, DecodingTheStreamAgainKeepsTitleAndView) {
  open(fixture("s2x2_127x93.jpg"));
  const PixelImage picture = st().doc.image.bitmap;
  st().doc.rotated = true;
  // Re-decodes the current stream without reading the disk or resetting the view: no title, a
  // non-resetting pictureChanged, and no reading status.
  EXPECT_TRUE(frame.openDocument(st().doc.path, false, false));
  EXPECT_EQ(st().doc.image.bitmap.bytes, picture.bytes);
  EXPECT_FALSE(st().doc.rotated);
  EXPECT_TRUE(host.titles.empty());
  EXPECT_EQ(host.pictures, std::vector<bool>{false});
  EXPECT_EQ(host.statuses, std::vector<std::string>{""});  // nothing read from disk
  EXPECT_FALSE(host.busy);
}

// The path becomes current, so it can still be saved to or reset, but no picture is decoded and
// the title stays.
TEST_F(Frame, OtherExtensionIsMadeCurrentWithoutPictureOrNewTitle) {
  open(fixture("s2x2_127x93.jpg"));
  // JPEG content behind a png name: the name decides.
  const std::string path = copyTo(test::tempDir(), "shot.png", fixture("s2x2_17x9.jpg"));
  frame.openPath(path);
  EXPECT_EQ(st().doc.path, path);
  EXPECT_TRUE(frame.facts().pathCurrent);
  EXPECT_FALSE(frame.facts().pictureOpen);
  EXPECT_TRUE(st().doc.image.bitmap.empty());
  EXPECT_TRUE(host.titles.empty());
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(Frame, UndecodableJpegLeavesNoPicture) {
  const std::string dir = test::tempDir();
  const std::vector<uint8_t> good = test::readFile(fixture("s2x2_127x93.jpg"));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"not a JPEG", std::vector<uint8_t>(300, 0x42)},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
  };
  for (const Case& c : cases) {
    open(fixture("s2x2_127x93.jpg"));
    const std::string path = dir + "/broken.jpg";
    test::writeFile(path, c.bytes);
    frame.openPath(path);
    EXPECT_FALSE(sink.messages.empty()) << c.what;
    EXPECT_FALSE(st().hasPicture()) << c.what;
    EXPECT_FALSE(frame.facts().pictureOpen) << c.what;
    // The failed file stays the current path even though nothing was decoded.
    EXPECT_EQ(st().doc.path, path) << c.what;
    // The commands that need a picture are off and do nothing.
    const std::vector<uint8_t> stream = st().doc.image.jpegBuffer;
    EXPECT_FALSE(frame.rotateColour(1, ColourFlags::None)) << c.what;
    EXPECT_EQ(st().doc.image.jpegBuffer, stream) << c.what;
    frame.toggleCrop();
    EXPECT_EQ(st().mode, EditMode::None) << c.what;
    sink.messages.clear();
  }
}

// InitOper 0 and the out-of-range 6 give no command. 1 to 5 map in order to rotate/colour,
// brightness, split, crop and hole fill. Reset returns the same command as open.
TEST_F(Frame, OpenAndResetReturnTheInitialCommand) {
  struct Case {
    int initOper;
    std::optional<int> command;
  } cases[] = {{0, std::nullopt},        {1, cmd::kRotateColour}, {2, cmd::kBrightness},
               {3, cmd::kSplit},         {4, cmd::kCrop},         {5, cmd::kHoleFill},
               {6, std::nullopt}};
  for (const Case& c : cases) {
    settings.InitOper = c.initOper;
    EXPECT_EQ(frame.openPath(fixture("s2x2_17x9.jpg")), c.command) << c.initOper;
    EXPECT_EQ(frame.reset(), c.command) << c.initOper;
  }
}

// Reset re-reads the file, which is why the reading status comes first, and discards the inverted
// turn, the split mode and the rotated flag.
TEST_F(Frame, ResetDropsEveryEditAndTheMode) {
  open(fixture("s2x2_127x93.jpg"));
  const PixelImage original = st().doc.image.bitmap;
  const std::vector<uint8_t> stream = st().doc.image.jpegBuffer;
  ASSERT_TRUE(frame.rotateColour(1, ColourFlags::Invert));
  ASSERT_NE(st().doc.image.jpegBuffer, stream);
  frame.toggleSplit();
  host.forget();
  frame.reset();
  EXPECT_EQ(st().mode, EditMode::None);
  EXPECT_FALSE(st().doc.rotated);
  EXPECT_EQ(st().doc.image.jpegBuffer, stream);
  EXPECT_EQ(st().doc.image.bitmap.bytes, original.bytes);
  EXPECT_EQ(st().width(), 127);
  EXPECT_EQ(host.statuses.front(), literal::kReading);
}

// ---------------------------------------------------------------- modes

TEST_F(Frame, LeaveModeClearsLinesPlacementAndModeAndForgetsTheCropOnlyWhenAsked) {
  open(fixture("s2x2_127x93.jpg"));
  frame.toggleSplit();
  ASSERT_EQ(st().mode, EditMode::Split);
  ASSERT_GE(st().lines.addLine(0, 32, 126, 32), 0);
  st().rememberedCrop = true;
  host.forget();

  // With every flag false, lines and mode are cleared but the remembered crop survives. Both bars
  // are hidden and the redraw does not erase.
  frame.leaveMode(false, false, false);
  EXPECT_TRUE(st().lines.empty());
  EXPECT_EQ(st().mode, EditMode::None);
  EXPECT_TRUE(st().rememberedCrop);
  EXPECT_EQ(host.modeLeftCalls, 1);
  EXPECT_EQ(host.bars, (std::vector<std::pair<bool, bool>>{{false, false}}));
  EXPECT_EQ(host.events.back(), "redraw");

  frame.paste(solid(8, 8, 255, 0, 0));
  ASSERT_EQ(st().mode, EditMode::Paste);
  ASSERT_FALSE(st().placement.picture.empty());
  // A paste leaves the mode with forgetting, so remember again.
  st().rememberedCrop = true;
  // These flags drop the placement and the remembered crop and show the crop bar again.
  frame.leaveMode(true, false, true);
  EXPECT_TRUE(st().placement.picture.empty());
  EXPECT_FALSE(st().placingDate);
  EXPECT_EQ(st().mode, EditMode::None);
  EXPECT_FALSE(st().rememberedCrop);
  EXPECT_EQ(host.bars.back(), std::make_pair(true, false));
}

// Only entering crop starts a rectangle. The second toggle leaves the mode, hides the bar and
// clears any split lines.
TEST_F(Frame, SplitAndCropToggleTheirModeAndBar) {
  struct Case {
    const char* name;
    std::function<void(FrameController&)> toggle;
    EditMode mode;
    bool cropBar;
  } cases[] = {
      {"crop", [](FrameController& f) { f.toggleCrop(); }, EditMode::Crop, true},
      {"split", [](FrameController& f) { f.toggleSplit(); }, EditMode::Split, false},
  };
  for (const Case& c : cases) {
    open(fixture("s2x2_127x93.jpg"));
    c.toggle(frame);
    EXPECT_EQ(st().mode, c.mode) << c.name;
    EXPECT_EQ(host.bars.back(), std::make_pair(c.cropBar, false)) << c.name;
    EXPECT_EQ(host.cropStarts.size(), c.cropBar ? 1u : 0u) << c.name;
    st().lines.addLine(48, 0, 48, 92);
    c.toggle(frame);
    EXPECT_EQ(st().mode, EditMode::None) << c.name;
    EXPECT_EQ(host.bars.back(), std::make_pair(false, false)) << c.name;
    EXPECT_EQ(host.cropStarts.size(), c.cropBar ? 1u : 0u) << c.name;
    EXPECT_TRUE(st().lines.empty()) << c.name;
  }
  // From crop straight to split: the crop bar goes.
  frame.toggleCrop();
  frame.toggleSplit();
  EXPECT_EQ(st().mode, EditMode::Split);
  EXPECT_EQ(host.bars.back(), std::make_pair(false, false));
}

// Without a picture every mode command does nothing: no mode, no crop start and no placement.
TEST_F(Frame, ModesNeedAPicture) {
  frame.toggleCrop();
  frame.toggleSplit();
  frame.paste(solid(4, 4, 1, 2, 3));
  frame.date(false);
  EXPECT_FALSE(frame.brightnessStart());
  EXPECT_EQ(st().mode, EditMode::None);
  EXPECT_TRUE(host.cropStarts.empty());
  EXPECT_EQ(host.placementStarts, 0);
}

// ---------------------------------------------------------------- passes

TEST_F(Frame, RotateAndMirrorMatchJpegtranAndSetTheRotatedFlag) {
  struct Case {
    const char* file;
    int choice;
    const char* jpegtran;
    int width, height;
  } cases[] = {
      {"s2x2_320x240.jpg", 1, "-rotate 90", 240, 320},
      {"s2x2_127x93.jpg", 1, "-rotate 90 -trim", 80, 127},
      {"s2x1_127x93.jpg", 2, "-rotate 180 -trim", 112, 88},
      {"s1x1_127x93.jpg", 3, "-rotate 270 -trim", 93, 120},
      {"grey_127x93.jpg", 4, "-flip horizontal -trim", 120, 93},
  };
  for (const Case& c : cases) {
    open(fixture(c.file));
    ASSERT_TRUE(frame.rotateColour(c.choice, ColourFlags::None)) << c.file;
    EXPECT_TRUE(sink.messages.empty()) << c.file;
    EXPECT_EQ(st().width(), c.width) << c.file;
    EXPECT_EQ(st().height(), c.height) << c.file;
    EXPECT_TRUE(st().doc.rotated) << c.file;
    EXPECT_EQ(host.statuses, (std::vector<std::string>{std::string(literal::kProcessing), ""}));
    EXPECT_FALSE(host.busy);
    EXPECT_EQ(host.pictures, std::vector<bool>{true}) << c.file;
    ASSERT_EQ(host.titles.size(), 1u) << c.file;
    EXPECT_NE(host.titles[0].find("(" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                  ")"),
              std::string::npos)
        << host.titles[0];
    EXPECT_EQ(streamPixels(st().doc.image.jpegBuffer), jpegtranPixels(fixture(c.file), c.jpegtran))
        << c.file;
    // The split-line grid is resized to the new picture.
    EXPECT_EQ(st().lines.width(), c.width) << c.file;
  }
  // The flag lasts until the next decode.
  ASSERT_TRUE(frame.brightnessStart());
  EXPECT_FALSE(st().doc.rotated);
}

TEST_F(Frame, BrightnessCancelReturnsToTheBeginStreamAndConfirmKeepsTheShift) {
  for (const char* file : {"s2x2_127x93.jpg", "grey_127x93.jpg"}) {
    for (bool confirm : {false, true}) {
      open(fixture(file));
      ASSERT_TRUE(frame.brightnessStart()) << file;
      EXPECT_EQ(st().mode, EditMode::Brightness);
      EXPECT_EQ(host.bars.back(), std::make_pair(false, true));
      EXPECT_EQ(host.statuses, (std::vector<std::string>{std::string(literal::kProcessing), ""}));
      const std::vector<uint8_t> begin = st().doc.image.jpegBuffer;
      const PixelImage beginPicture = st().doc.image.bitmap;

      // Two applies within one session, checked below against the stream kept at the start.
      ASSERT_TRUE(frame.brightnessApply(20));
      ASSERT_TRUE(frame.brightnessApply(-15));
      const std::vector<uint8_t> shifted = st().doc.image.jpegBuffer;
      EXPECT_NE(shifted, begin) << file;
      EXPECT_NE(st().doc.image.bitmap.bytes, beginPicture.bytes) << file;
      // A brightness pass keeps the view's scale and scroll, so pictureChanged gets false.
      EXPECT_EQ(host.pictures.back(), false);  // the view keeps its scale and scroll

      if (confirm) {
        frame.brightnessConfirm();
        EXPECT_EQ(st().doc.image.jpegBuffer, shifted) << file;
      } else {
        ASSERT_TRUE(frame.brightnessCancel());
        EXPECT_EQ(st().doc.image.jpegBuffer, begin) << file;
        EXPECT_EQ(st().doc.image.bitmap.bytes, beginPicture.bytes) << file;
      }
      EXPECT_EQ(st().mode, EditMode::None);
      EXPECT_EQ(host.bars.back(), std::make_pair(false, false));
      // Out of the mode a slider value does nothing.
      const std::vector<uint8_t> now = st().doc.image.jpegBuffer;
      EXPECT_FALSE(frame.brightnessApply(30));
      EXPECT_EQ(st().doc.image.jpegBuffer, now);
      EXPECT_TRUE(sink.messages.empty());
    }
  }
}

// Red-green-blue and four-component pictures are refused: no mode, no crop bar, stream untouched.
TEST_F(Frame, BrightnessIsNotOfferedForRgbOrFourComponentPictures) {
  for (const char* file : {"rgb_127x93.jpg", "cmyk.jpg"}) {
    open(fixture(file));
    const std::vector<uint8_t> stream = st().doc.image.jpegBuffer;
    EXPECT_FALSE(frame.brightnessStart()) << file;
    EXPECT_EQ(st().mode, EditMode::None);
    EXPECT_TRUE(host.bars.empty() || host.bars.back() == std::make_pair(false, false));
    EXPECT_EQ(st().doc.image.jpegBuffer, stream);
  }
}

// A pass that cannot read the stream: the frame keeps the picture it had.
TEST_F(Frame, FailedPassLeavesStreamAndPictureUnchanged) {
  struct Case {
    const char* name;
    std::function<void(FrameController&)> before;  // enters the mode the pass needs
    std::function<bool(FrameController&)> pass;
    EditMode modeAfter;
  } cases[] = {
      {"rotate", nullptr, [](FrameController& f) { return f.rotateColour(1, ColourFlags::Grey); },
       EditMode::None},
      {"brightness", nullptr, [](FrameController& f) { return f.brightnessStart(); },
       EditMode::None},
      {"paste", [](FrameController& f) { f.paste(solid(8, 8, 0, 0, 255)); },
       [](FrameController& f) { return f.finishPlacement(); }, EditMode::None},
      {"holes", nullptr,
       [](FrameController& f) {
         HoleEntry e;
         e.x = 40;
         e.y = 40;
         e.size = 1;
         e.pixels = solid(1, 1, 0, 0, 0);
         return f.fillHoles({e});
       },
       EditMode::None},
  };
  for (const Case& c : cases) {
    open(fixture("s2x2_127x93.jpg"));
    if (c.before) c.before(frame);
    // An arithmetic-coded frame header: the pass refuses the stream.
    std::vector<uint8_t>& stream = st().doc.image.jpegBuffer;
    // Rewrites the marker byte of the baseline frame header (marker 0xC0).
    stream[segmentOffset(stream, 0xC0) + 1] = 0xC9;
    const std::vector<uint8_t> damaged = stream;
    const PixelImage picture = st().doc.image.bitmap;
    host.forget();

    // A failed pass sends one message with a fixed prefix. The stream, bitmap, size, rotated flag,
    // title and view all stay as they were. The mode ends at None and any bars are hidden.
    EXPECT_FALSE(c.pass(frame)) << c.name;
    EXPECT_EQ(st().doc.image.jpegBuffer, damaged) << c.name;
    EXPECT_EQ(st().doc.image.bitmap.bytes, picture.bytes) << c.name;
    EXPECT_EQ(st().width(), 127) << c.name;
    EXPECT_FALSE(st().doc.rotated) << c.name;
    ASSERT_EQ(sink.messages.size(), 1u) << c.name;
    EXPECT_EQ(sink.messages[0].rfind("変換エラー：", 0), 0u) << sink.messages[0];
    EXPECT_TRUE(host.pictures.empty()) << c.name;
    EXPECT_TRUE(host.titles.empty()) << c.name;
    EXPECT_EQ(host.statuses, (std::vector<std::string>{std::string(literal::kProcessing), ""}))
        << c.name;
    EXPECT_FALSE(host.busy);
    EXPECT_EQ(st().mode, c.modeAfter) << c.name;
    if (!host.bars.empty()) {
      EXPECT_EQ(host.bars.back(), std::make_pair(false, false)) << c.name;
    }
    sink.messages.clear();
  }
}

// ---------------------------------------------------------------- paste

TEST_F(Frame, PasteIsRefusedOnRgbAndFourComponentPictures) {
  for (const char* file : {"rgb_127x93.jpg", "cmyk.jpg"}) {
    open(fixture(file));
    frame.paste(solid(8, 8, 255, 0, 0));
    // The same cannot-paste message that the date command gives on these pictures.
    EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(stringText(msg::kCannotPaste))});
    EXPECT_EQ(st().mode, EditMode::None);
    EXPECT_EQ(host.placementStarts, 0);
    EXPECT_TRUE(st().placement.picture.empty());
    sink.messages.clear();
  }
  // An empty clipboard picture (its read failed) starts nothing either.
  open(fixture("s2x2_127x93.jpg"));
  // An empty picture is ignored without a message.
  frame.paste(PixelImage{});
  EXPECT_EQ(st().mode, EditMode::None);
  EXPECT_EQ(host.placementStarts, 0);
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(Frame, PasteTakesTheCornerColourAndTheTransparencySetting) {
  open(fixture("s2x2_127x93.jpg"));
  PixelImage picture = solid(6, 4, 10, 20, 30);
  // The red byte of the top-right pixel, offset 3 × 5 + 2 in row 0.
  picture.row(0)[3 * 5 + 2] = 200;  // the top-right pixel's red
  // With TrpPos 1 the key comes from the top-right pixel. It packs red, green, blue high to low:
  // 200, 20, 30 gives 0xC8141E.
  settings.TrpPos = 1;
  settings.InsTrnBG = 1;
  frame.paste(picture);
  EXPECT_EQ(st().mode, EditMode::Paste);
  EXPECT_EQ(host.placementStarts, 1);
  EXPECT_TRUE(st().placement.transparent);
  EXPECT_EQ(st().placement.key, 0xC8141Eu);
  EXPECT_FALSE(st().placingDate);
}

TEST_F(Frame, FinishedPasteChangesOnlyTheBlocksItTouches) {
  struct Case {
    const char* file;
    PixelRect at;  // left, top of the picture pasted, and its size as right/bottom
    uint8_t r, g, b;  // the colour expected inside
  } cases[] = {
      {"s1x1_127x93.jpg", {21, 13, 31, 20}, 255, 0, 0},
      {"s1x1_127x93.jpg", {0, 0, 16, 8}, 255, 0, 0},      // exactly two blocks
      {"s1x1_127x93.jpg", {117, 85, 127, 93}, 255, 0, 0},  // the partial corner blocks
      {"grey_127x93.jpg", {40, 33, 57, 41}, 76, 76, 76},   // red's luma
  };
  for (const Case& c : cases) {
    open(fixture(c.file));
    const PixelImage before = st().doc.image.bitmap;
    frame.paste(solid(c.at.width(), c.at.height(), 255, 0, 0));
    ASSERT_EQ(st().mode, EditMode::Paste);
    // The view moves the picture where the user puts it.
    st().placement.x = c.at.left;
    st().placement.y = c.at.top;
    ASSERT_TRUE(frame.finishPlacement()) << c.file;
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(st().mode, EditMode::None);
    EXPECT_TRUE(st().placement.picture.empty());
    EXPECT_EQ(host.pictures, std::vector<bool>{false});
    EXPECT_EQ(host.statuses, (std::vector<std::string>{std::string(literal::kProcessing), ""}));
    const PixelImage& after = st().doc.image.bitmap;
    // Only blocks the pasted rectangle reaches may change. Inside it, the mean distance to red (or
    // its grey) drops from over 40 to under 16.
    EXPECT_GT(expectOnlyTouchedBlocksChanged(before, after, c.at, 8, 8), 0) << c.file;
    EXPECT_GT(meanDistance(before, c.at, c.r, c.g, c.b), 40) << c.file;
    EXPECT_LT(meanDistance(after, c.at, c.r, c.g, c.b), 16) << c.file;
    EXPECT_TRUE(host.cropStarts.empty());
  }
}

// The pass gets the corner colour as transparent only while transparency is
// on: the result matches the paste op run with that colour, and the two
// choices give different pictures.
TEST_F(Frame, FinishedPasteUsesTheCornerColourOnlyWhenTransparent) {
  // A red square on a white ground: the ground is the corner colour.
  PixelImage picture = solid(24, 24, 255, 255, 255);
  // Clears blue and green in the middle 8 x 8, leaving red on white.
  for (int y = 8; y < 16; ++y)
    for (int x = 8; x < 16; ++x) {
      picture.row(y)[3 * x] = 0;
      picture.row(y)[3 * x + 1] = 0;
    }
  std::vector<uint8_t> results[2];
  for (int transparent = 0; transparent < 2; ++transparent) {
    open(fixture("s1x1_127x93.jpg"));
    Document reference = st().doc;
    settings.InsTrnBG = transparent;
    frame.paste(picture);
    st().placement.x = 32;
    st().placement.y = 24;
    ASSERT_TRUE(frame.finishPlacement());
    CollectingSink refSink;
    // The reference runs the paste op directly with the same 24 x 24 rectangle at (32, 24). The
    // key is white when transparent and kNoTransparency otherwise; the frame must produce the same
    // stream.
    ASSERT_TRUE(pasteIntoDocument(reference, {picture}, {{32, 24, 56, 48}},
                                  transparent ? 0xFFFFFFu : kNoTransparency, false, refSink));
    EXPECT_EQ(st().doc.image.jpegBuffer, reference.image.jpegBuffer) << transparent;
    results[transparent] = st().doc.image.jpegBuffer;
  }
  EXPECT_NE(results[0], results[1]);
  // Space during placement turns transparency off again.
  open(fixture("s1x1_127x93.jpg"));
  settings.InsTrnBG = 1;
  frame.paste(picture);
  st().placement.toggleTransparency();
  st().placement.x = 32;
  st().placement.y = 24;
  ASSERT_TRUE(frame.finishPlacement());
  EXPECT_EQ(st().doc.image.jpegBuffer, results[0]);
}

TEST_F(Frame, DroppedPasteLeavesThePictureAlone) {
  open(fixture("s2x2_127x93.jpg"));
  const std::vector<uint8_t> stream = st().doc.image.jpegBuffer;
  frame.paste(solid(20, 20, 0, 255, 0));
  frame.dropPlacement();
  EXPECT_EQ(st().mode, EditMode::None);
  EXPECT_TRUE(st().placement.picture.empty());
  EXPECT_EQ(st().doc.image.jpegBuffer, stream);
  // After a drop there is no placement, so finishing reports false and the stream is unchanged.
  EXPECT_FALSE(frame.finishPlacement());  // nothing left to place
  EXPECT_EQ(st().doc.image.jpegBuffer, stream);
}

// ---------------------------------------------------------------- date

TEST_F(Frame, DateCommandInDateModeStepsTheSize) {
  const std::string dated = datedPicture(test::tempDir());
  struct Case {
    const char* file;
    int from;
    bool shrink;
    int to;
  } cases[] = {
      // 127x93: every size gives the same stamp, so only the wrap changes it.
      {"exif_o6_date.jpg", 10, false, 1},
      {"exif_o6_date.jpg", 1, true, 10},
      {"exif_o6_date.jpg", 3, false, 1},
      // 320x240: sizes 1..9 give the small stamp, 10 the double one.
      {nullptr, 3, false, 10},
      {nullptr, 10, false, 1},
      {nullptr, 10, true, 9},
      {nullptr, 5, true, 10},
  };
  for (const Case& c : cases) {
    const std::string path = c.file ? fixture(c.file) : dated;
    open(path);
    settings.DateSize = c.from;
    frame.date(false);
    ASSERT_EQ(st().mode, EditMode::Date) << path;
    EXPECT_EQ(settings.DateSize, c.from);  // entering the mode keeps the size
    EXPECT_EQ(host.statuses.front(), dateSizeStatus(c.from));
    host.forget();
    frame.date(c.shrink);
    EXPECT_EQ(settings.DateSize, c.to) << path << " from " << c.from;
    EXPECT_EQ(st().mode, EditMode::Date);
    EXPECT_EQ(host.statuses.front(), "日付サイズ＝" + std::to_string(c.to));
    EXPECT_EQ(host.placementStarts, 1);
    EXPECT_TRUE(sink.messages.empty());
  }
}

TEST_F(Frame, DateStampIsPlacedTransparentAndFinishChangesOnlyItsBlocks) {
  open(datedPicture(test::tempDir()));
  settings.DateSize = 10;
  const PixelImage before = st().doc.image.bitmap;
  frame.date(false);
  ASSERT_EQ(st().mode, EditMode::Date);
  const PasteSession& p = st().placement;
  EXPECT_TRUE(st().placingDate);
  EXPECT_TRUE(p.transparent);
  EXPECT_EQ(p.key, kDateTransparent);
  EXPECT_EQ(p.picture.width, 320);  // 160 x the stamp's scale of 2
  EXPECT_EQ(p.picture.height, 32);
  // The stamp starts on the 16-pixel MCU grid of this 2x2-sampled picture.
  EXPECT_EQ(p.x % 16, 0);
  EXPECT_EQ(p.y % 16, 0);
  const PixelRect at{p.x, p.y, p.x + p.picture.width, p.y + p.picture.height};
  ASSERT_TRUE(frame.finishPlacement());
  EXPECT_EQ(st().mode, EditMode::None);
  // The check uses 8 x 8 blocks, finer than the MCU, so only those the stamp reaches may differ.
  EXPECT_GT(expectOnlyTouchedBlocksChanged(before, st().doc.image.bitmap, at, 8, 8), 0);
  EXPECT_TRUE(host.cropStarts.empty());
}

TEST_F(Frame, DateFromCropRemembersTheCropAndCropModeComesBack) {
  const std::string dated = datedPicture(test::tempDir());
  for (bool finish : {true, false}) {
    open(dated);
    frame.toggleCrop();
    const PixelRect crop{32, 16, 224, 176};
    st().crop = crop;  // the view's rectangle
    frame.date(false);
    ASSERT_EQ(st().mode, EditMode::Date);
    // Entering date from crop remembers the rectangle the view had and hides the crop bar. The
    // stamp is kept inside that rectangle.
    EXPECT_TRUE(st().rememberedCrop);
    expectRect(st().rememberedRect, crop);
    EXPECT_EQ(host.bars.back(), std::make_pair(false, false));
    // The stamp belongs to the crop.
    const PasteSession& p = st().placement;
    EXPECT_GE(p.x, crop.left);
    EXPECT_GE(p.y, crop.top);
    EXPECT_LE(p.x + p.picture.width, crop.right);
    EXPECT_LE(p.y + p.picture.height, crop.bottom);
    // Stepping the size keeps the remembered crop.
    frame.date(false);
    EXPECT_TRUE(st().rememberedCrop);

    const std::vector<uint8_t> stream = st().doc.image.jpegBuffer;
    if (finish) {
      ASSERT_TRUE(frame.finishPlacement());
      EXPECT_NE(st().doc.image.jpegBuffer, stream);
    } else {
      frame.dropPlacement();
      EXPECT_EQ(st().doc.image.jpegBuffer, stream);
    }
    // Finishing or dropping both return to crop mode. startCrop runs again while the remembered
    // flag is still set, and the flag is cleared afterwards, so each return uses it once.
    EXPECT_EQ(st().mode, EditMode::Crop) << finish;
    EXPECT_EQ(host.bars.back(), std::make_pair(true, false));
    ASSERT_EQ(host.cropStarts.size(), 2u);  // the toggle, then the return
    EXPECT_TRUE(host.cropStarts[1].remembered);
    expectRect(host.cropStarts[1].rect, crop);
    EXPECT_FALSE(st().rememberedCrop);
    EXPECT_TRUE(st().placement.picture.empty());
  }
}

TEST_F(Frame, DateIsRefusedOnRgbAndFourComponentPictures) {
  for (const char* file : {"rgb_127x93.jpg", "cmyk.jpg"}) {
    open(fixture(file));
    frame.date(false);
    EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(stringText(msg::kCannotPaste))});
    EXPECT_EQ(st().mode, EditMode::None);
    EXPECT_EQ(host.placementStarts, 0);
    sink.messages.clear();
  }
}

TEST_F(Frame, DateThatCannotBePlacedReturnsToCrop) {
  // No shooting date in this picture: message 275, and the crop the user had
  // comes back instead of being lost.
  open(fixture("s1x1_320x240.jpg"));
  frame.toggleCrop();
  const PixelRect crop{16, 16, 160, 120};
  st().crop = crop;
  frame.date(false);
  // When no stamp can be placed, the same return to crop happens with the rectangle the user had.
  EXPECT_EQ(sink.messages, std::vector<std::string>{std::string(stringText(275))});
  EXPECT_EQ(st().mode, EditMode::Crop);
  EXPECT_EQ(host.bars.back(), std::make_pair(true, false));
  ASSERT_EQ(host.cropStarts.size(), 2u);
  EXPECT_TRUE(host.cropStarts[1].remembered);
  expectRect(host.cropStarts[1].rect, crop);
  EXPECT_FALSE(st().rememberedCrop);
}

// ---------------------------------------------------------------- holes

TEST_F(Frame, HoleFillChangesOnlyTheBlockOfTheHole) {
  open(fixture("s1x1_127x93.jpg"));
  const PixelImage before = st().doc.image.bitmap;
  HoleEntry hole;
  hole.x = 43;
  hole.y = 44;
  hole.size = 3;
  hole.pixels = solid(3, 3, 0, 0, 0);
  HoleEntry unused;  // size 0: not corrected
  unused.x = 100;
  unused.y = 10;
  // An entry with size 0 is skipped, so only the hole at (43, 44) is filled.
  ASSERT_TRUE(frame.fillHoles({hole, unused}));
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(host.statuses, (std::vector<std::string>{std::string(literal::kProcessing), ""}));
  EXPECT_EQ(host.events.back(), "redraw:erase");
  // A size-3 hole centred on (43, 44) covers x 42..44 and y 43..45, so the right and bottom are
  // exclusive at 45 and 46.
  const PixelRect square{42, 43, 45, 46};
  EXPECT_GT(expectOnlyTouchedBlocksChanged(before, st().doc.image.bitmap, square, 8, 8), 0);
  EXPECT_GT(meanDistance(before, square, 0, 0, 0), 60);
  EXPECT_LT(meanDistance(st().doc.image.bitmap, square, 0, 0, 0), 30);
}

// ---------------------------------------------------------------- save

// The check of the saved file runs the passes since the open again: a turn
// with inversion, a brightness session (only its last value counts, a
// cancelled one not at all), a paste and a filled hole, then a crop save.
// Only the re-encoded blocks may differ; a re-encoded copy in its place fails.
TEST_F(Frame, CheckOfTheSavedFileReplaysThePassesSinceTheOpen) {
  // Nothing has been saved yet, so there is nothing to check and no saved-file fact.
  EXPECT_FALSE(frame.verifyLastSave());
  EXPECT_FALSE(frame.facts().savedFile);
  open(fixture("s2x2_127x93.jpg"));
  ASSERT_TRUE(frame.rotateColour(1, ColourFlags::Invert));
  ASSERT_TRUE(frame.brightnessStart());
  ASSERT_TRUE(frame.brightnessApply(7));
  ASSERT_TRUE(frame.brightnessApply(-4));
  frame.brightnessConfirm();
  ASSERT_TRUE(frame.brightnessStart());
  ASSERT_TRUE(frame.brightnessApply(9));
  ASSERT_TRUE(frame.brightnessCancel());
  frame.paste(solid(10, 6, 255, 0, 0));
  st().placement.x = 21;
  st().placement.y = 13;
  ASSERT_TRUE(frame.finishPlacement());
  HoleEntry hole;
  hole.x = 43;
  hole.y = 44;
  hole.size = 3;
  hole.pixels = solid(3, 3, 0, 0, 0);
  ASSERT_TRUE(frame.fillHoles({hole}));
  const std::vector<EditStep>& steps = frame.recipe().steps;
  // Four steps: the turn, one brightness step holding only its last value of −4, the paste and the
  // hole. The cancelled session leaves no step.
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[1].kind, EditStep::Kind::Brightness);
  EXPECT_EQ(steps[1].levels, -4);
  frame.toggleCrop();
  st().crop = {16, 16, 80, 96};
  const std::string out = test::tempDir() + "/checked.jpg";
  ASSERT_TRUE(save(out));
  EXPECT_TRUE(frame.facts().savedFile);
  host.forget();
  const std::optional<std::string> summary = frame.verifyLastSave();
  ASSERT_TRUE(summary);
  // The summary goes to the status bar as well as being returned.
  EXPECT_EQ(summary->rfind("lossless apart from ", 0), 0u) << *summary;
  EXPECT_EQ(host.statuses.back(), *summary);
  // Opening another picture starts a new list; the saved file stays checkable.
  open(fixture("s1x1_127x93.jpg"));
  EXPECT_TRUE(frame.recipe().steps.empty());
  // The check reads the last saved file again, so its summary does not change after another open.
  EXPECT_EQ(frame.verifyLastSave(), summary);
  // Decoding and re-encoding the file in place changes every block, which the check must report as
  // differing.
  ASSERT_EQ(test::run("djpeg '" + out + "' | cjpeg -quality 95 > '" + out + ".tmp' && mv '" + out + ".tmp' '" +
                      out + "'"),
            0);
  const std::optional<std::string> reencoded = frame.verifyLastSave();
  ASSERT_TRUE(reencoded);
  EXPECT_NE(reencoded->find("differ"), std::string::npos) << *reencoded;
}

TEST_F(Frame, SavingOntoTheOpenFileIsRefusedUnderAnySpelling) {
  const std::string dir = test::tempDir();
  const std::string path = copyTo(dir, "pic.jpg", fixture("s2x2_127x93.jpg"));
  fs::create_symlink(path, dir + "/link.jpg");
  fs::create_hard_link(path, dir + "/hard.jpg");
  const std::string folder = fs::path(dir).filename().string();
  const std::vector<uint8_t> bytes = test::readFile(path);
  struct Case {
    std::string opened, target;
  } cases[] = {
      {path, path},
      {path, dir + "/./pic.jpg"},
      {path, dir + "/../" + folder + "/pic.jpg"},
      {path, dir + "/link.jpg"},
      {dir + "/link.jpg", path},
      {path, dir + "/hard.jpg"},
      {path, "./pic.jpg"},  // relative to the current folder
  };
  const fs::path cwd = fs::current_path();
  // Moves into the folder so the relative "./pic.jpg" names the open file; the old folder is
  // restored after the loop.
  fs::current_path(dir);
  for (const Case& c : cases) {
    open(c.opened);
    const std::set<std::string> files = listing(dir);
    EXPECT_FALSE(save(c.target)) << c.target;
    EXPECT_EQ(sink.messages,
              std::vector<std::string>{std::string(stringText(msg::kOverwriteInput))})
        << c.target;
    EXPECT_EQ(test::readFile(path), bytes);
    // Refusal happens before any write: the file's bytes and the folder listing stay as they were.
    EXPECT_EQ(listing(dir), files) << c.target;
    EXPECT_EQ(host.statuses, (std::vector<std::string>{std::string(stringText(msg::kWriting)), ""}));
    EXPECT_FALSE(host.busy);
    sink.messages.clear();
  }
  fs::current_path(cwd);
}

// A crop save must give the same pixels as jpegtran -crop with the same width x height + left +
// top, including sizes off the grid and crops to the partial edges. Outside crop mode the whole
// picture is written, as with -copy all.
TEST_F(Frame, SaveWritesTheCropInCropModeLikeJpegtran) {
  struct Case {
    const char* file;
    bool cropMode;
    PixelRect crop;
  } cases[] = {
      {"s2x2_127x93.jpg", true, {16, 16, 80, 64}},
      {"s2x2_127x93.jpg", true, {32, 48, 127, 93}},  // to the partial edges
      {"s2x2_127x93.jpg", true, {16, 32, 66, 69}},   // size off the MCU grid
      {"s1x1_127x93.jpg", true, {8, 40, 61, 91}},
      {"grey_127x93.jpg", true, {120, 0, 127, 93}},
      {"s2x1_prog.jpg", true, {48, 8, 112, 40}},
      {"s2x2_127x93.jpg", false, {16, 16, 80, 64}},  // no crop mode: the whole picture
  };
  const std::string dir = test::tempDir();
  for (const Case& c : cases) {
    open(fixture(c.file));
    if (c.cropMode) {
      frame.toggleCrop();
      st().crop = c.crop;
    }
    host.forget();
    const std::string out = dir + "/out.jpg";
    ASSERT_TRUE(save(out)) << c.file;
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(host.statuses, (std::vector<std::string>{std::string(stringText(msg::kWriting)), ""}));
    EXPECT_FALSE(host.busy);
    const PixelRect& r = c.crop;
    const std::string args = c.cropMode ? "-crop " + std::to_string(r.width()) + "x" +
                                              std::to_string(r.height()) + "+" +
                                              std::to_string(r.left) + "+" + std::to_string(r.top)
                                        : "-copy all";
    const std::string expected = jpegtranPixels(fixture(c.file), args);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(test::djpegPixels(out), expected) << c.file << " " << args;
    fs::remove(out);
  }
}

TEST_F(Frame, SaveWritesTheSavedOptions) {
  open(fixture("s2x2_127x93.jpg"));
  const std::string out = test::tempDir() + "/prog.jpg";
  SaveOptions o;
  o.progressive = true;
  ASSERT_TRUE(save(out, o));
  // Reopen the written file: its title letters tell what it is.
  frame.openPath(out);
  ASSERT_EQ(host.titles.size(), 1u);
  EXPECT_NE(host.titles[0].find("[YCbCr : 16x16  PO]"), std::string::npos) << host.titles[0];
  EXPECT_EQ(test::djpegPixels(out), test::djpegPixels(fixture("s2x2_127x93.jpg")));
}

// A turned picture is upright in its pixels, so the saved file says so;
// otherwise the camera's orientation stays unless the settings reset it.
TEST_F(Frame, SavedFileResetsTheOrientationAfterATurn) {
  struct Case {
    const char* name;
    int choice;  // -1: no turn
    bool resetSetting;
    bool passAfter;  // another pass between the turn and the save
    int orientation;
  } cases[] = {
      {"untouched", -1, false, false, 6},
      {"setting", -1, true, false, 1},
      {"turned", 2, false, false, 1},
      {"turned, then brightness", 2, false, true, 1},
      {"brightness only", -1, false, true, 6},
  };
  const std::string dir = test::tempDir();
  for (const Case& c : cases) {
    open(fixture("exif_o6_date.jpg"));
    ASSERT_EQ(st().doc.image.exif.orientation, 6);
    if (c.choice >= 0) {
      ASSERT_TRUE(frame.rotateColour(c.choice, ColourFlags::None));
    }
    if (c.passAfter) {
      ASSERT_TRUE(frame.brightnessStart());
      frame.brightnessConfirm();
    }
    SaveOptions o;
    o.resetOrientationSetting = c.resetSetting;
    const std::string out = dir + "/o.jpg";
    ASSERT_TRUE(save(out, o)) << c.name;
    frame.openPath(out);
    EXPECT_EQ(st().doc.image.exif.orientation, c.orientation) << c.name;
    EXPECT_FALSE(st().doc.image.exif.date.empty()) << c.name;
    fs::remove(out);
  }
}

TEST_F(Frame, SaveToAFolderThatCannotBeMadeFails) {
  open(fixture("s2x2_127x93.jpg"));
  const std::vector<uint8_t> stream = st().doc.image.jpegBuffer;
  // A regular file where the folder should be: no one can write below it.
  const std::string blocker = test::tempDir() + "/file";
  test::writeFile(blocker, {1, 2, 3});
  EXPECT_FALSE(save(blocker + "/out.jpg"));
  EXPECT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(host.statuses, (std::vector<std::string>{std::string(stringText(msg::kWriting)), ""}));
  EXPECT_FALSE(host.busy);
  EXPECT_EQ(st().doc.image.jpegBuffer, stream);
  EXPECT_TRUE(st().hasPicture());
}

TEST_F(Frame, SaveInSplitModeWritesEachPieceLikeJpegtran) {
  open(fixture("s2x2_320x240.jpg"));
  frame.toggleSplit();
  ASSERT_GE(st().lines.addLine(160, 0, 160, 239), 0);
  // The vertical line at 160 cuts the picture in two. The horizontal one ends at that line, so it
  // splits only the left half: three pieces in all.
  ASSERT_GE(st().lines.addLine(0, 112, 100, 112), 0);  // runs to the vertical line
  const std::vector<PixelRect> pieces = st().lines.pieces();
  ASSERT_EQ(pieces.size(), 3u);
  const std::string dir = test::tempDir();
  SplitPageOptions page;
  page.html = true;
  page.imgDir = "img";
  // The pieces go into the img subfolder, numbered from 1 after the base name, and the page is
  // written beside the base name with .htm.
  ASSERT_TRUE(save(dir + "/cut.jpg", {}, page));
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_TRUE(fs::exists(dir + "/cut.htm"));
  EXPECT_FALSE(fs::exists(dir + "/cut.jpg"));  // no whole picture beside the pieces
  for (std::size_t n = 0; n < pieces.size(); ++n) {
    const PixelRect& r = pieces[n];
    const std::string piece = dir + "/img/cut" + std::to_string(n + 1) + ".jpg";
    ASSERT_TRUE(fs::exists(piece)) << piece;
    const std::string args = "-crop " + std::to_string(r.width()) + "x" +
                             std::to_string(r.height()) + "+" + std::to_string(r.left) + "+" +
                             std::to_string(r.top);
    EXPECT_EQ(test::djpegPixels(piece), jpegtranPixels(fixture("s2x2_320x240.jpg"), args)) << args;
  }
  EXPECT_EQ(host.statuses.back(), "");
  EXPECT_EQ(st().mode, EditMode::Split);  // the lines stay for another save
}

// With no lines, split mode writes a single file with the picture's own pixels.
TEST_F(Frame, SplitModeWithoutLinesSavesOneFile) {
  open(fixture("s2x2_127x93.jpg"));
  frame.toggleSplit();
  const std::string out = test::tempDir() + "/whole.jpg";
  ASSERT_TRUE(save(out));
  EXPECT_EQ(test::djpegPixels(out), test::djpegPixels(fixture("s2x2_127x93.jpg")));
}

}  // namespace
}  // namespace fnw::shell
