// Bytes after the picture's end survive every save that keeps other data:
// an appended catalogue trailer and a motion photo's video, found by an
// offset counted from the end of the file, come out byte for byte; a save
// without other data and split pieces end at EOI.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_run.h"
#include "test_support.h"

namespace fnw {
namespace {

using test::q;
using test::readFile;
using test::run;
using test::runCli;

// MP4-like bytes: an ftyp box, then data with marker-like pairs in it.
std::vector<uint8_t> fakeVideo() {
  std::vector<uint8_t> v = {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'm', 'p', '4', '2'};
  uint32_t x = 12345;
  for (int i = 0; i < 5000; ++i) {
    x = x * 1103515245u + 12345u;
    v.push_back(static_cast<uint8_t>(x >> 16));
  }
  for (uint8_t b : {0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xDA}) v.push_back(b);
  return v;
}

// The offset the XMP packet states, or -1.
long statedOffset(const std::string& jpeg) {
  std::string out;
  run("exiftool -s3 -XMP-GCamera:MicroVideoOffset " + q(jpeg), &out);
  return out.empty() ? -1 : std::stol(out);
}

bool endsWith(const std::vector<uint8_t>& file, const std::vector<uint8_t>& tail) {
  return file.size() >= tail.size() &&
         std::equal(tail.begin(), tail.end(), file.end() - static_cast<long>(tail.size()));
}

bool endsAtEoi(const std::vector<uint8_t>& file) {
  return file.size() >= 2 && file[file.size() - 2] == 0xFF && file.back() == 0xD9;
}

class TrailerCli : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::string(test::tempDir());
    video_ = new std::vector<uint8_t>(fakeVideo());
    const std::string& d = *dir_;
    const std::string pic = d + "/pic.jpg";
    // An Exif block with a thumbnail (an EOI of its own inside APP1) and an
    // XMP packet naming the video by its distance from the end.
    const std::string xmp =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
        "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
        "xmlns:GCamera='http://ns.google.com/photos/1.0/camera/' GCamera:MicroVideo='1' "
        "GCamera:MicroVideoVersion='1' GCamera:MicroVideoOffset='" +
        std::to_string(video_->size()) + "'/></rdf:RDF></x:xmpmeta>";
    test::writeFile(d + "/x.xmp", std::vector<uint8_t>(xmp.begin(), xmp.end()));
    if (run("convert-im6.q16 -seed 3 -size 320x240 plasma:red-blue -depth 8 ppm:- | cjpeg "
            "-quality 85 -outfile " + q(pic)) != 0 ||
        run("convert-im6.q16 " + q(pic) + " -resize 160x120 " + q(d + "/th.jpg")) != 0 ||
        run("exiftool -q -overwrite_original '-DateTimeOriginal=2020:01:02 03:04:05' "
            "'-ThumbnailImage<=" + d + "/th.jpg' '-xmp<=" + d + "/x.xmp' " + q(pic)) != 0) {
      return;
    }
    std::vector<uint8_t> motion = readFile(pic);
    motion.insert(motion.end(), video_->begin(), video_->end());
    test::writeFile(d + "/motion.jpg", motion);
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete video_;
  }
  void SetUp() override {
    source_ = *dir_ + "/motion.jpg";
    ASSERT_TRUE(std::filesystem::exists(source_)) << "could not make the fixture";
    ASSERT_EQ(statedOffset(source_), static_cast<long>(video_->size()));
    out_ = test::tempDir();
  }
  static std::string* dir_;
  static std::vector<uint8_t>* video_;
  std::string source_;
  std::string out_;
};
std::string* TrailerCli::dir_ = nullptr;
std::vector<uint8_t>* TrailerCli::video_ = nullptr;

TEST_F(TrailerCli, EveryPassKeepingOtherDataWritesTheVideoBack) {
  // A pasted picture for the pixel edit.
  ASSERT_EQ(run("convert-im6.q16 -size 24x16 xc:green bmp3:" + q(out_ + "/p.bmp")), 0);
  const std::string edits[] = {
      "",  // a plain save (taken by rows)
      "--mirror h",  // taken by rows as well
      "--rotate 90", "--transverse", "--crop 16,16,160,128", "--grey", "--invert",
      "--brightness 2", "--date", "--paste " + q(out_ + "/p.bmp") + "@8,8",
      "--fixed 400x300", "--progressive --optimize",
  };
  for (const std::string& edit : edits) {
    SCOPED_TRACE(edit);
    const std::string out = out_ + "/o.jpg";
    ASSERT_EQ(runCli("edit " + q(source_) + " " + q(out) + " " + edit +
                     " --keep exif,comment,other --overwrite").status,
              0);
    const std::vector<uint8_t> written = readFile(out);
    EXPECT_TRUE(endsWith(written, *video_));
    // Found where the XMP packet says, counted from the new file's end.
    const long offset = statedOffset(out);
    ASSERT_EQ(offset, static_cast<long>(video_->size()));
    const std::size_t at = written.size() - static_cast<std::size_t>(offset);
    EXPECT_EQ(std::string(written.begin() + static_cast<long>(at) + 4,
                          written.begin() + static_cast<long>(at) + 8),
              "ftyp");
    // The picture itself still ends in EOI right before it.
    EXPECT_EQ(written[at - 2], 0xFF);
    EXPECT_EQ(written[at - 1], 0xD9);
  }
}

TEST_F(TrailerCli, BatchKeepsItToo) {
  const std::string in = out_ + "/in", outDir = out_ + "/out";
  std::filesystem::create_directories(in);
  std::filesystem::create_directories(outDir);
  std::filesystem::copy_file(source_, in + "/m.jpg");
  test::writeFile(out_ + "/x.ini", {});  // the defaults, not the user's settings
  for (const char* edit : {"--rotate 270", "--crop 0,0,160,160"}) {
    SCOPED_TRACE(edit);
    ASSERT_EQ(runCli("batch " + q(in) + " " + q(outDir) + " " + edit +
                     " --keep exif,other --overwrite --ini " + q(out_ + "/x.ini")).status,
              0);
    EXPECT_TRUE(endsWith(readFile(outDir + "/m.jpg"), *video_));
  }
}

TEST_F(TrailerCli, DroppedWithoutOtherDataAndNeverInSplitPieces) {
  const std::string out = out_ + "/o.jpg";
  ASSERT_EQ(runCli("edit " + q(source_) + " " + q(out) + " --rotate 90 --keep exif,comment").status, 0);
  EXPECT_TRUE(endsAtEoi(readFile(out)));

  ASSERT_EQ(runCli("split " + q(source_) + " " + q(out_ + "/s.jpg") +
                   " --line x=160 --line y=120 --no-html --img-dir '' --keep exif,comment,other")
                .status,
            0);
  int pieces = 0;
  for (const auto& e : std::filesystem::directory_iterator(out_)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("s", 0) != 0 || e.path().extension() != ".jpg") continue;
    ++pieces;
    SCOPED_TRACE(name);
    EXPECT_TRUE(endsAtEoi(readFile(e.path().string())));
  }
  EXPECT_EQ(pieces, 4);
}

TEST_F(TrailerCli, PaddingAfterThePictureIsNotKept) {
  const std::vector<uint8_t> picture = readFile(*dir_ + "/pic.jpg");
  for (uint8_t pad : {uint8_t{0x00}, uint8_t{0xFF}}) {
    SCOPED_TRACE(static_cast<int>(pad));
    std::vector<uint8_t> padded = picture;
    padded.insert(padded.end(), 4096, pad);
    test::writeFile(out_ + "/padded.jpg", padded);
    ASSERT_EQ(runCli("edit " + q(out_ + "/padded.jpg") + " " + q(out_ + "/o.jpg") +
                     " --rotate 180 --keep exif,comment,other --overwrite").status,
              0);
    EXPECT_TRUE(endsAtEoi(readFile(out_ + "/o.jpg")));
  }
}

}  // namespace
}  // namespace fnw
