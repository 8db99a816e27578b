// The Exif thumbnail follows the picture through fennaway-cli: turned
// exactly as jpegtran turns the old thumbnail, made anew from the written
// picture after content edits, the rest of the Exif block untouched, a
// damaged thumbnail left alone, and --keep-thumbnail the old behaviour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "codec/exif_thumbnail.h"
#include "codec/jpeg_segments.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::djpegPixels;
using test::q;
using test::readFile;
using test::run;
using test::runCli;
using test::tempDir;
using test::writeFile;

// A 640 x 480 scene whose every turn looks different (a yellow top-left
// corner, red left half, blue right half, a white bottom band) with a
// 160 x 120 thumbnail of it, 2x1 sampled as cameras do, and Exif entries
// of several kinds in IFD0 and the Exif IFD. `orientation` 0 writes none.
std::string makeScene(const std::string& dir, const std::string& name, int orientation) {
  // Both makeScene calls write scene.ppm and thumb.jpg in the same dir, so each call overwrites
  // the last one's scratch files. SetUpTestSuite runs the calls one after the other.
  const std::string ppm = dir + "/scene.ppm", thumb = dir + "/thumb.jpg";
  const std::string out = dir + "/" + name;
  // The picture and its thumbnail come from the same PPM: once encoded at quality 90, and once
  // box-resized to 160 x 120 and encoded at 2x1. The || chain stops at the first command that
  // fails.
  if (run("convert-im6.q16 -size 640x480 xc:red -fill blue -draw 'rectangle 320,0 639,479' "
          "-fill yellow -draw 'rectangle 0,0 159,119' -fill white -draw 'rectangle 0,440 639,479' "
          "ppm:" + q(ppm)) != 0 ||
      run("cjpeg -quality 90 -outfile " + q(out) + " " + q(ppm)) != 0 ||
      run("convert-im6.q16 " + q(ppm) + " -resize 160x120 ppm:- | cjpeg -quality 85 -sample 2x1 "
          "-outfile " + q(thumb)) != 0) {
    // An empty path means the fixture could not be built. SetUp asserts on it, so every test stops
    // with a message instead of running on a missing file.
    return {};
  }
  // The entries mix strings, a date, a rational and a user comment. otherExifEntries can then show
  // that a save leaves kinds other than the thumbnail untouched.
  std::string tags = "-Make=TestCam -Model=T1 -Artist=Someone -UserComment=hello "
                     "'-DateTimeOriginal=2021:03:04 05:06:07' -ExposureTime=0.01 ";
  // The "#=" suffix makes exiftool store the number as given rather than look up a printed name.
  // For example, 6 is written as 6.
  if (orientation != 0) tags += "-Orientation#=" + std::to_string(orientation) + " ";
  // The "<=" form loads the thumbnail's bytes from the file into IFD1. -overwrite_original
  // rewrites out in place.
  if (run("exiftool -q -overwrite_original " + tags + "'-ThumbnailImage<=" + thumb + "' " + q(out)) != 0) {
    return {};
  }
  return out;
}

// The exit status is ignored. If the picture has no thumbnail, the redirect leaves an empty file,
// and the callers' comparisons then fail.
std::string extractThumbnail(const std::string& jpeg, const std::string& to) {
  run("exiftool -b -ThumbnailImage " + q(jpeg) + " > " + q(to));
  return to;
}

// rgb holds width x height x 3 bytes, row after row. An empty rgb is what every parse failure
// returns.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// A binary PPM (or PGM, spread to RGB) as djpeg and ImageMagick write it.
Pixels parsePpm(const std::string& text) {
  Pixels p;
  std::istringstream in(text);
  std::string magic;
  int maxval = 0;
  in >> magic >> p.width >> p.height >> maxval;
  // This skips the single whitespace byte after maxval, so the binary samples are read from the
  // right place.
  in.get();
  // Only 8-bit files with one byte per sample are accepted. Anything else gives the empty Pixels
  // that meanAbsDiff treats as a mismatch.
  if ((magic != "P6" && magic != "P5") || maxval != 255) return {};
  // The widening to size_t comes before the multiply, so width x height is not formed in int.
  const std::size_t pixels = static_cast<std::size_t>(p.width) * p.height;
  // resize zero-fills the buffer. A short read therefore leaves the missing tail black rather than
  // undefined.
  p.rgb.resize(pixels * 3);
  if (magic == "P6") {
    in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
  } else {
    std::vector<char> grey(pixels);
    in.read(grey.data(), static_cast<std::streamsize>(pixels));
    for (std::size_t i = 0; i < pixels; ++i) {
      // Each grey sample is copied into all three channels, so a PGM compares like a PPM of the
      // same picture.
      p.rgb[3 * i] = p.rgb[3 * i + 1] = p.rgb[3 * i + 2] = static_cast<uint8_t>(grey[i]);
    }
  }
  return p;
}

Pixels decoded(const std::string& jpeg) { return parsePpm(djpegPixels(jpeg)); }

// ImageMagick's box-filtered downscale of a picture to w x h.
Pixels downscaled(const std::string& jpeg, int w, int h) {
  std::string out;
  // The "!" forces exactly w x h, ignoring proportions. This lets the result line up byte for byte
  // with a thumbnail whose size was rounded.
  run("convert-im6.q16 " + q(jpeg) + " -filter box -resize " + std::to_string(w) + "x" +
          std::to_string(h) + "! ppm:-",
      &out);
  return parsePpm(out);
}

double meanAbsDiff(const Pixels& a, const Pixels& b) {
  // Returning 1e9 makes every EXPECT_LT threshold fail when the sizes differ or nothing was
  // decoded. An EXPECT_GT on such a pair passes.
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1e9;
  double sum = 0;
  // The uint8_t operands are promoted to int, so a negative difference survives abs. For example,
  // bytes 10 and 22 count as 12. Six bytes differing by 0, 0, 0, 12, 0 and 6 average to 3.
  for (std::size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(a.rgb[i] - b.rgb[i]);
  return sum / static_cast<double>(a.rgb.size());
}

// exiftool's view of IFD0, the Exif IFD and IFD1, without the entries a save
// is meant to change.
std::string otherExifEntries(const std::string& jpeg) {
  std::string out;
  // -a keeps duplicate tags, -G1 prefixes each line with its group such as [IFD0], -s prints short
  // tag names, and -n prints raw numbers. Lines then compare exactly.
  run("exiftool -a -G1 -s -n " + q(jpeg), &out);
  // These entries move with the new thumbnail or with the picture's size and turn. Every other
  // IFD0, Exif IFD and IFD1 line must survive a save byte for byte as printed.
  static const char* const kChanging[] = {"ThumbnailImage", "ThumbnailLength", "ThumbnailOffset",
                                          "ExifImageWidth", "ExifImageHeight", "Orientation"};
  std::istringstream lines(out);
  std::string line, kept;
  while (std::getline(lines, line)) {
    // rfind(prefix, 0) == 0 tests for a prefix. Lines of every other group, such as file-system
    // data that differs between any two files, drop out.
    const bool group = line.rfind("[IFD0]", 0) == 0 || line.rfind("[ExifIFD]", 0) == 0 ||
                       line.rfind("[IFD1]", 0) == 0;
    bool changing = false;
    for (const char* tag : kChanging) {
      // With -s the tag name stands between spaces. Matching " tag " avoids catching a longer name
      // that merely contains one of these.
      if (line.find(std::string(" ") + tag + " ") != std::string::npos) changing = true;
    }
    if (group && !changing) kept += line + "\n";
  }
  return kept;
}

std::vector<uint8_t> exifPayload(const std::string& jpeg) {
  const std::vector<test::Segment> segs = test::splitSegments(readFile(jpeg));
  for (const test::Segment& s : segs) {
    // The first APP1 whose body starts "Ex" is taken, and its body is returned whole. The size
    // check rules out a body too short to hold the Exif header.
    if (s.marker == 0xE1 && s.body.size() > 6 && s.body[0] == 'E' && s.body[1] == 'x') return s.body;
  }
  return {};
}

class ExifThumbnailCli : public testing::Test {
 protected:
  // The scenes take several external commands to build. They are made once per suite, and every
  // test reads them but never writes them.
  static void SetUpTestSuite() {
    dir_ = new std::string(tempDir());
    scene_ = new std::string(makeScene(*dir_, "scene.jpg", 0));
    oriented_ = new std::string(makeScene(*dir_, "scene_o6.jpg", 6));
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete scene_;
    delete oriented_;
  }
  void SetUp() override {
    ASSERT_FALSE(scene_->empty()) << "could not make the fixture";
    ASSERT_FALSE(oriented_->empty());
    // Each test writes into its own fresh directory, so outputs never land beside the shared
    // scenes.
    out_ = tempDir();
  }
  static std::string* dir_;
  static std::string* scene_;
  static std::string* oriented_;
  std::string out_;
};
std::string* ExifThumbnailCli::dir_ = nullptr;
std::string* ExifThumbnailCli::scene_ = nullptr;
std::string* ExifThumbnailCli::oriented_ = nullptr;

TEST_F(ExifThumbnailCli, EveryTurnTurnsTheThumbnailAsJpegtranDoes) {
  struct Case {
    const char* ours;
    const char* theirs;
    bool oriented;  // the source carries orientation 6
  } cases[] = {
      {"--rotate 90", "-rotate 90", false},     {"--rotate 180", "-rotate 180", false},
      {"--rotate 270", "-rotate 270", false},   {"--mirror h", "-flip horizontal", false},
      {"--mirror v", "-flip vertical", false},  {"--transpose", "-transpose", false},
      {"--transverse", "-transverse", false},
      // Orientation 6 asks for a quarter turn clockwise to be upright.
      {"--auto-rotate", "-rotate 90", true},
  };
  // The oriented scene's thumbnail comes from the same commands, so one extracted copy serves as
  // jpegtran's input for both kinds of case.
  const std::string oldThumb = extractThumbnail(*scene_, out_ + "/old_thumb.jpg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ours);
    const std::string src = c.oriented ? *oriented_ : *scene_;
    const std::string out = out_ + "/o.jpg";
    ASSERT_EQ(runCli("edit " + q(src) + " " + q(out) + " --overwrite " + c.ours).status, 0);
    const std::string ours = extractThumbnail(out, out_ + "/t.jpg");
    // -trim drops edge blocks that cannot be turned losslessly. With 2x1 sampling the MCU is 16 x
    // 8, and 160 x 120 divides evenly (10 x 15), so nothing is dropped here.
    ASSERT_EQ(run("jpegtran -trim " + std::string(c.theirs) + " -outfile " + q(out_ + "/r.jpg") +
                  " " + q(oldThumb)),
              0);
    // The outputs are compared as decoded pixels, not bytes. Only the picture must match, not how
    // jpegtran and the CLI lay out the file.
    const std::string expected = djpegPixels(out_ + "/r.jpg");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(djpegPixels(ours), expected);
    EXPECT_EQ(otherExifEntries(out), otherExifEntries(src));
  }
}

TEST_F(ExifThumbnailCli, ContentEditsMakeTheThumbnailFromTheNewPicture) {
  struct Case {
    const char* edit;
    bool staleFar;  // the old thumbnail would differ plainly from the new picture
  } cases[] = {
      {"--crop 0,0,320,480", true},  // the red half with the yellow corner: tall
      {"--crop 320,0,320,240", true},
      {"--cutoff 1:1", false},  // the middle square: much as before
      {"--fixed 800x300 --margin 00FF00", true},
      {"--invert", true},
      {"--grey", true},
      {"--tint 40,-40", false},
      {"--brightness 3", false},
      {"--date", false},
  };
  // For staleFar cases this is what a save that merely copied the thumbnail would have kept.
  const std::string oldThumb = extractThumbnail(*scene_, out_ + "/old_thumb.jpg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    const std::string out = out_ + "/o.jpg";
    ASSERT_EQ(runCli("edit " + q(*scene_) + " " + q(out) + " --overwrite " + c.edit).status, 0);
    const Pixels thumb = decoded(extractThumbnail(out, out_ + "/t.jpg"));
    const Pixels picture = decoded(out);
    ASSERT_GT(thumb.width, 0);
    // The picture's proportions in the old thumbnail's 160 x 120 box.
    EXPECT_LE(thumb.width, 160);
    EXPECT_LE(thumb.height, 120);
    EXPECT_TRUE(thumb.width == 160 || thumb.height == 120);
    EXPECT_NEAR(static_cast<double>(thumb.width) / thumb.height,
                static_cast<double>(picture.width) / picture.height, 0.03);
    // The thumbnail must be close to the written picture reduced to the same size, averaging under
    // 8 levels per byte.
    EXPECT_LT(meanAbsDiff(thumb, downscaled(out, thumb.width, thumb.height)), 8.0);
    // Here the old thumbnail differs by more than 25 per byte, which shows that check 220 would
    // catch a thumbnail that was kept rather than rebuilt.
    if (c.staleFar) {
      EXPECT_GT(meanAbsDiff(downscaled(oldThumb, thumb.width, thumb.height),
                            downscaled(out, thumb.width, thumb.height)),
                25.0);
    }
    EXPECT_EQ(otherExifEntries(out), otherExifEntries(*scene_));
  }
}

TEST_F(ExifThumbnailCli, KeepThumbnailCarriesTheOldOneInEveryCommand) {
  // These bytes are the yardstick: with --keep-thumbnail, every command must write them back
  // unchanged.
  const std::vector<uint8_t> old = readFile(extractThumbnail(*scene_, out_ + "/old.jpg"));
  ASSERT_FALSE(old.empty());
  const std::string in = out_ + "/in", outDir = out_ + "/out";
  std::filesystem::create_directories(in);
  std::filesystem::create_directories(outDir);
  // batch reads every picture in the input directory, so the one copy there gives exactly one
  // output, outDir/a.jpg.
  std::filesystem::copy_file(*scene_, in + "/a.jpg");
  struct Case {
    std::string command;
    std::string written;
  } cases[] = {
      {"edit " + q(*scene_) + " " + q(out_ + "/r.jpg") + " --rotate 90", out_ + "/r.jpg"},
      {"edit " + q(*scene_) + " " + q(out_ + "/c.jpg") + " --crop 0,0,320,480", out_ + "/c.jpg"},
      {"batch " + q(in) + " " + q(outDir) + " --rotate 90 --overwrite --ini " + q(out_ + "/x.ini"),
       outDir + "/a.jpg"},
      {"split " + q(*scene_) + " " + q(out_ + "/s.jpg") +
           " --line x=320 --no-html --img-dir '' --overwrite",
       out_ + "/s1.jpg"},
  };
  // An empty settings file: the defaults, whatever the user's own file says.
  writeFile(out_ + "/x.ini", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The split case writes s1.jpg next to the named s.jpg. That numbered file is the one
    // c.written checks.
    ASSERT_EQ(runCli(c.command + " --keep-thumbnail").status, 0);
    ASSERT_TRUE(std::filesystem::exists(c.written)) << c.written;
    EXPECT_EQ(readFile(extractThumbnail(c.written, out_ + "/t.jpg")), old);
    // The edit cases carry no --overwrite, so the output is removed before the second run writes
    // it again.
    std::filesystem::remove(c.written);
    // Without the flag the thumbnail follows the picture.
    ASSERT_EQ(runCli(c.command).status, 0);
    EXPECT_NE(readFile(extractThumbnail(c.written, out_ + "/t.jpg")), old);
    std::filesystem::remove(c.written);
  }
}

TEST_F(ExifThumbnailCli, DamagedThumbnailIsLeftAloneAndTheSaveSucceeds) {
  const std::vector<uint8_t> file = readFile(*scene_);
  std::vector<test::Segment> segs = test::splitSegments(file);
  // The loop keeps the index of the last APP1 segment; -1 stays only if there is none.
  int app1 = -1;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    if (segs[i].marker == 0xE1) app1 = static_cast<int>(i);
  }
  ASSERT_GE(app1, 0);
  ExifThumbnail at;
  const std::vector<uint8_t> payload = segs[static_cast<std::size_t>(app1)].body;
  // at receives where the thumbnail starts and ends inside payload, and where its length and
  // offset entries sit. The damage lambdas use these positions.
  ASSERT_TRUE(findExifThumbnail(payload.data(), payload.size(), at));
  // This writes v most significant byte first, as a big-endian TIFF stores it.
  auto setLength = [&](std::vector<uint8_t>& p, uint32_t v) {  // exiftool writes MM
    p[at.lengthField] = static_cast<uint8_t>(v >> 24);
    p[at.lengthField + 1] = static_cast<uint8_t>(v >> 16);
    p[at.lengthField + 2] = static_cast<uint8_t>(v >> 8);
    p[at.lengthField + 3] = static_cast<uint8_t>(v);
  };
  // Byte 6 follows the six-byte Exif header and opens the TIFF byte-order mark. "M" confirms
  // big-endian, which setLength assumes.
  ASSERT_EQ(payload[6], 'M');
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"garbage after SOI",
       [&](std::vector<uint8_t>& p) {
         // The first two bytes, the SOI marker, stay. Everything up to the thumbnail's end becomes
         // 0x55, so no later marker can be parsed.
         std::fill(p.begin() + static_cast<long>(at.start + 2),
                   p.begin() + static_cast<long>(at.start + at.length), 0x55);
       }},
      {"cut short", [&](std::vector<uint8_t>& p) { setLength(p, static_cast<uint32_t>(at.length / 2)); }},
      {"length past the block", [&](std::vector<uint8_t>& p) { setLength(p, 60000); }},
      {"offset into IFD0",
       [&](std::vector<uint8_t>& p) { std::fill_n(p.begin() + static_cast<long>(at.offsetField), 4, 0); p[at.offsetField + 3] = 8; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages a fresh copy, so the damages never add up.
    std::vector<test::Segment> damaged = segs;
    c.damage(damaged[static_cast<std::size_t>(app1)].body);
    const std::string src = out_ + "/damaged.jpg";
    writeFile(src, test::joinSegments(damaged));
    // One lossless turn and one content edit. They take different routes: turning the thumbnail
    // versus making it anew.
    for (const char* edit : {"--rotate 90", "--crop 0,0,320,480"}) {
      SCOPED_TRACE(edit);
      ASSERT_EQ(runCli("edit " + q(src) + " " + q(out_ + "/a.jpg") + " --overwrite " + edit).status, 0);
      ASSERT_EQ(runCli("edit " + q(src) + " " + q(out_ + "/b.jpg") + " --overwrite " + edit +
                       " --keep-thumbnail").status,
                0);
      const std::vector<uint8_t> written = exifPayload(out_ + "/a.jpg");
      ASSERT_FALSE(written.empty());
      // Without the flag, the damaged Exif block must come out exactly as --keep-thumbnail writes
      // it, so the broken thumbnail was left alone.
      EXPECT_EQ(written, exifPayload(out_ + "/b.jpg"));
    }
  }
}

}  // namespace
}  // namespace fnw
