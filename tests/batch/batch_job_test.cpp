// The batch job end to end: the log text, its order and numbering with
// several workers, the overwrite answers, stopping, the checks before a run,
// crops and auto-rotation against jpegtran, and outputs equal to what
// `fennaway-cli edit` writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "batch/batch_job.h"
#include "codec/save_request.h"
#include "test_support.h"

namespace fnw::batch {
namespace {

namespace fs = std::filesystem;
using test::djpegPixels;
using test::fixture;
using test::run;
using test::tempDir;

// Records what the job shows and answers the overwrite questions from a
// script (then "いいえ").
class RecordingHost : public BatchHost {
 public:
  std::vector<OverwriteAnswer> answers;
  std::vector<std::string> asked;
  std::vector<std::string> logCalls;
  std::vector<std::string> boxes;
  int boxField = -1;
  std::function<void(std::string_view)> onStatus;

  std::string log() const {
    std::string all;
    for (const std::string& s : logCalls) all += s;
    return all;
  }
  OverwriteAnswer askOverwrite(const std::string& fileName) override {
    asked.push_back(fileName);
    if (asked.size() <= answers.size()) return answers[asked.size() - 1];
    return OverwriteAnswer::No;
  }
  void appendLog(std::string_view text) override { logCalls.emplace_back(text); }
  void clearLog() override { logCalls.clear(); }
  void showMessageBox(std::string_view text, int field) override {
    boxes.emplace_back(text);
    boxField = field;
  }
  void showStatus(std::string_view text) override {
    if (onStatus) onStatus(text);
  }
};

struct Folders {
  std::string in;
  std::string out;
  Folders() : in(tempDir() + "/in"), out(tempDir() + "/out") { fs::create_directories(in); }
  void add(const std::string& fixtureName, const std::string& as) const {
    fs::copy_file(fixture(fixtureName), in + "/" + as);
  }
};

BatchChoices choicesFor(const Folders& f) {
  BatchChoices c;
  c.inputFolder = f.in;
  c.outputFolder = f.out;
  return c;
}

BatchSummary runJob(BatchChoices c, RecordingHost& host, int jobs = 1,
                    settings::Settings* settingsOut = nullptr) {
  settings::Settings s;
  BatchJob job;
  EXPECT_TRUE(BatchJob::checkBeforeRun(c, s, host));
  const BatchSummary summary = job.run(c, s, host, jobs);
  if (settingsOut) *settingsOut = s;
  return summary;
}

std::string cli() { return FNW_CLI_PATH; }

std::vector<uint8_t> rgbRows(const std::string& path, int& width, int& height);

std::string numbered(const char* stem, int n) {
  std::string name(stem);
  name += std::to_string(n);
  name += ".jpg";
  return name;
}

TEST(BatchRun, ThreeExtensionsInPatternOrderWithSuffix) {
  Folders f;
  f.add("s2x2_127x93.jpg", "z.JPE");
  f.add("s2x1_127x93.jpg", "y.jpeg");
  f.add("s1x1_127x93.jpg", "X.JPG");
  BatchChoices c = choicesFor(f);
  c.suffix = "_s";
  c.orientation = 1;
  c.optimise = true;
  RecordingHost host;
  const BatchSummary summary = runJob(c, host);
  EXPECT_EQ(host.log(), "1. X.JPG  \r\n2. y.jpeg  \r\n3. z.JPE  \r\n--- 終了 ---\r\n");
  EXPECT_EQ(summary.files, 3);
  EXPECT_EQ(summary.failed, 0);
  // Each output equals what the edit command writes for the same flags.
  for (const char* name : {"X", "y", "z"}) {
    const std::string ext = std::string(name) == "X" ? ".JPG" : std::string(name) == "y" ? ".jpeg" : ".JPE";
    const std::string edited = tempDir() + "/edit" + ext;
    ASSERT_EQ(run(cli() + " edit " + f.in + "/" + name + ext + " " + edited + " --rotate 90 --optimize"), 0);
    EXPECT_EQ(test::readFile(f.out + "/" + name + "_s" + ext), test::readFile(edited)) << name;
  }
}

TEST(BatchRun, EmptyFolderLogsOnlyThatNoFileWasFound) {
  Folders f;
  std::ofstream(f.in + "/note.txt") << "x";
  RecordingHost host;
  const BatchSummary summary = runJob(choicesFor(f), host);
  EXPECT_EQ(host.log(), "JPEGファイルが見つかりません。\r\n");
  EXPECT_EQ(summary.files, 0);
}

// Pictures of different sizes finish out of order on several workers; the
// log must not show it.
TEST(BatchRun, SeveralWorkersLogAsOneDoes) {
  Folders f;
  const char* sources[] = {"s2x2_320x240.jpg", "s1x1_1x1.jpg", "q100_320x240.jpg", "grey_17x9.jpg",
                           "s2x2_prog.jpg",    "cmyk.jpg",     "s4x1_320x240.jpg", "rgb_127x93.jpg",
                           "s2x2_rst1.jpg",    "s1x2_33x17.jpg"};
  int n = 0;
  for (const char* s : sources) f.add(s, numbered("f", n++));
  std::ofstream(f.in + "/broken.jpg") << "not a picture";
  BatchChoices c = choicesFor(f);
  c.orientation = 2;
  c.grey = true;  // fails on the RGB picture with a pass code in its line
  RecordingHost one;
  const BatchSummary s1 = runJob(c, one, 1);
  const std::string oneLog = one.log();
  EXPECT_NE(oneLog.find("f7.jpg 変換エラー：15 \r\n"), std::string::npos) << oneLog;
  EXPECT_EQ(s1.failed, 2);  // the RGB picture and the broken file
  EXPECT_EQ(oneLog.rfind("1. broken.jpg 画像データの開始マークがみつかりません \r\n2. f0.jpg  \r\n", 0), 0u);
  for (int jobs : {2, 4, 8}) {
    fs::remove_all(f.out);
    RecordingHost many;
    const BatchSummary s = runJob(c, many, jobs);
    EXPECT_EQ(many.log(), oneLog) << jobs << " jobs";
    EXPECT_EQ(s.failed, s1.failed);
    for (const std::string& part : many.logCalls) {
      EXPECT_TRUE(part.size() >= 2 && part.compare(part.size() - 2, 2, "\r\n") == 0) << part;
    }
  }
}

TEST(BatchRun, OverwriteAnswers) {
  for (int jobs : {1, 3}) {
    Folders f;
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) f.add("s2x2_33x17.jpg", n);
    fs::create_directories(f.out);
    for (const char* n : {"b.jpg", "c.jpg", "e.jpg"}) std::ofstream(f.out + "/" + n) << "old";
    RecordingHost host;
    host.answers = {OverwriteAnswer::No, OverwriteAnswer::All};
    runJob(choicesFor(f), host, jobs);
    EXPECT_EQ(host.asked, (std::vector<std::string>{"b.jpg", "c.jpg"}));  // e.jpg: all agreed
    EXPECT_EQ(host.log(),
              "1. a.jpg  \r\n2. b.jpg  (ｷｬﾝｾﾙ)\r\n \r\n3. c.jpg  \r\n4. d.jpg  \r\n5. e.jpg  \r\n"
              "--- 終了 ---\r\n");
    EXPECT_EQ(fs::file_size(f.out + "/b.jpg"), 3u);
    EXPECT_GT(fs::file_size(f.out + "/c.jpg"), 3u);
    EXPECT_GT(fs::file_size(f.out + "/e.jpg"), 3u);
  }
}

TEST(BatchRun, CancelEndsTheRunAsFinished) {
  for (int jobs : {1, 4}) {
    Folders f;
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) f.add("s2x2_33x17.jpg", n);
    fs::create_directories(f.out);
    std::ofstream(f.out + "/b.jpg") << "old";
    RecordingHost host;
    host.answers = {OverwriteAnswer::Cancel};
    const BatchSummary s = runJob(choicesFor(f), host, jobs);
    EXPECT_EQ(host.log(), "1. a.jpg  \r\n2. b.jpg  (ｷｬﾝｾﾙ)\r\n \r\n--- 終了 ---\r\n");
    EXPECT_TRUE(s.cancelled);
    EXPECT_FALSE(s.stopped);
    EXPECT_FALSE(fs::exists(f.out + "/c.jpg"));
    EXPECT_FALSE(fs::exists(f.out + "/d.jpg"));
  }
}

TEST(BatchRun, StopEndsEveryWorkerAtItsNextCheck) {
  for (int jobs : {1, 2}) {
    Folders f;
    for (int i = 0; i < 6; ++i) f.add("s2x2_320x240.jpg", numbered("p", i));
    BatchChoices c = choicesFor(f);
    c.orientation = 1;
    RecordingHost host;
    BatchJob job;
    settings::Settings s;
    ASSERT_TRUE(BatchJob::checkBeforeRun(c, s, host));
    host.onStatus = [&job](std::string_view text) {
      if (text == "処理中です…") job.requestStop();
    };
    const BatchSummary summary = job.run(c, s, host, jobs);
    EXPECT_TRUE(summary.stopped);
    EXPECT_LE(summary.files, jobs);
    const std::string log = host.log();
    EXPECT_EQ(log.substr(log.size() - std::string("--- 中止 ---\r\n").size()), "--- 中止 ---\r\n") << log;
    EXPECT_EQ(log.rfind("1. p0.jpg  \r\n", 0), 0u) << log;
    // The stop came before the rotation's check: nothing was saved.
    EXPECT_TRUE(fs::is_empty(f.out));
    EXPECT_FALSE(job.stopRequested());
  }
}

TEST(BatchRun, StartedRunCanBeWaitedFor) {
  Folders f;
  f.add("s2x2_33x17.jpg", "a.jpg");
  BatchChoices c = choicesFor(f);
  RecordingHost host;
  settings::Settings s;
  ASSERT_TRUE(BatchJob::checkBeforeRun(c, s, host));
  BatchJob job;
  ASSERT_TRUE(job.start(c, s, host, 2));
  const BatchSummary summary = job.wait();
  EXPECT_EQ(summary.files, 1);
  EXPECT_FALSE(job.running());
  EXPECT_EQ(host.log(), "1. a.jpg  \r\n--- 終了 ---\r\n");
}

TEST(BatchChecks, FoldersAndCropStart) {
  settings::Settings s;
  struct Case {
    std::string in, out, log;
  };
  const std::string dir = tempDir();
  fs::create_directories(dir + "/In");
  std::ofstream(dir + "/file") << "x";
  const Case cases[] = {
      {"", dir + "/out", "フォルダーが指定されていません。\r\n"},
      {dir + "/In", "", "フォルダーが指定されていません。\r\n"},
      {dir + "/In", dir + "/in", "同じフォルダーに出力することはできません。\r\n"},  // case ignored
      {dir + "/In", dir + "/In/../In/", "同じフォルダーに出力することはできません。\r\n"},
      {dir + "/In", dir + "/file/sub", "フォルダーが作成できません。"},
  };
  for (const Case& k : cases) {
    RecordingHost host;
    host.logCalls.push_back("old text");
    BatchChoices c;
    c.inputFolder = k.in;
    c.outputFolder = k.out;
    EXPECT_FALSE(BatchJob::checkBeforeRun(c, s, host)) << k.in << " " << k.out;
    EXPECT_EQ(host.log(), k.log);
  }

  RecordingHost host;
  BatchChoices c;
  c.inputFolder = dir + "/In";
  c.outputFolder = dir + "/new/deep//  ";
  c.crop = true;
  c.cropLeft = "32";
  c.cropTop = "12";
  EXPECT_FALSE(BatchJob::checkBeforeRun(c, s, host));
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0], "切り抜き始点は8または16の倍数を指定して下さい。");
  EXPECT_EQ(host.boxField, 1);
  c.cropTop = "16";
  EXPECT_TRUE(BatchJob::checkBeforeRun(c, s, host));
  EXPECT_TRUE(fs::is_directory(dir + "/new/deep"));
  EXPECT_EQ(c.outputFolder.back(), 'p');  // blanks and separators tidied
  EXPECT_EQ(s.CropY[0], 16);
}

// An 800x600 picture for the crop cases, made once.
std::string picture800x600() {
  static const std::string path = [] {
    const std::string p = tempDir() + "/p800.jpg";
    run("convert-im6.q16 -size 800x600 plasma:red-blue -seed 5 ppm:- 2>/dev/null | cjpeg -quality 85 -outfile " + p);
    return p;
  }();
  return path;
}

BatchChoices cropChoices(const Folders& f, const char* left, const char* top, const char* width,
                         const char* height) {
  BatchChoices c = choicesFor(f);
  c.crop = true;
  c.cropLeft = left;
  c.cropTop = top;
  c.cropWidth = width;
  c.cropHeight = height;
  return c;
}

TEST(BatchCrop, MovedInsideAndCroppedLikeJpegtran) {
  if (!test::haveTool("jpegtran") || !test::haveTool("convert-im6.q16")) GTEST_SKIP();
  Folders f;
  fs::copy_file(picture800x600(), f.in + "/a.jpg");
  const BatchChoices c = cropChoices(f, "320", "0", "640", "480");
  RecordingHost host;
  const BatchSummary s = runJob(c, host);
  EXPECT_EQ(host.log(), "1. a.jpg 切り抜き位置を移動しました。 \r\n--- 終了 ---\r\n");
  EXPECT_EQ(s.failed, 0);
  const std::string ref = tempDir() + "/ref.jpg";
  ASSERT_EQ(run("jpegtran -crop 640x480+160+0 -outfile " + ref + " " + picture800x600()), 0);
  EXPECT_EQ(djpegPixels(f.out + "/a.jpg"), djpegPixels(ref));
}

TEST(BatchCrop, CutOffToARatioAndFixedSize) {
  if (!test::haveTool("jpegtran") || !test::haveTool("convert-im6.q16")) GTEST_SKIP();
  Folders f;
  fs::copy_file(picture800x600(), f.in + "/a.jpg");
  BatchChoices c = choicesFor(f);
  c.cutOff = true;
  c.ratioIndex = 2;  // 1 : 1, centred on the 16-pixel grid: left 16 * ((100 + 8) / 16) = 96
  RecordingHost host;
  runJob(c, host);
  EXPECT_EQ(host.log(), "1. a.jpg  \r\n--- 終了 ---\r\n");
  const std::string ref = tempDir() + "/ref.jpg";
  ASSERT_EQ(run("jpegtran -crop 600x600+96+0 -outfile " + ref + " " + picture800x600()), 0);
  EXPECT_EQ(djpegPixels(f.out + "/a.jpg"), djpegPixels(ref));

  // "その他" takes the ratio from the width and height fields; a fixed size
  // then frames the result.
  fs::remove_all(f.out);
  c.ratioIndex = kOtherRatio;
  c.cropWidth = "2";
  c.cropHeight = "1";
  c.fixedSize = true;
  c.fixedWidth = 900;
  c.fixedHeight = 500;
  RecordingHost host2;
  settings::Settings after;
  runJob(c, host2, 1, &after);
  int w = 0, h = 0;
  rgbRows(f.out + "/a.jpg", w, h);
  EXPECT_EQ(w, 900);
  EXPECT_EQ(h, 500);
  EXPECT_EQ(after.FixSize, 1);
  EXPECT_EQ(after.FixedWidth, 900);
}

TEST(BatchCrop, TooSmallPictureIsNotSaved) {
  Folders f;
  f.add("s2x2_320x240.jpg", "a.jpg");
  const BatchChoices c = cropChoices(f, "0", "0", "640", "480");
  RecordingHost host;
  const BatchSummary s = runJob(c, host);
  EXPECT_EQ(host.log(), "1. a.jpg 画像が小さすぎます。\r\n \r\n--- 終了 ---\r\n");
  EXPECT_EQ(s.failed, 1);
  EXPECT_FALSE(fs::exists(f.out + "/a.jpg"));
}

TEST(BatchRotate, AutoRotateTurnsOrientationSixUpright) {
  if (!test::haveTool("jpegtran") || !test::haveTool("exiftool")) GTEST_SKIP();
  Folders f;
  f.add("exif_o6_date.jpg", "a.jpg");
  f.add("s2x2_127x93.jpg", "b.jpg");  // no orientation: untouched
  BatchChoices c = choicesFor(f);
  c.autoRotate = true;
  c.progressive = true;
  RecordingHost host;
  settings::Settings after;
  runJob(c, host, 2, &after);
  EXPECT_EQ(host.log(), "1. a.jpg 【自動回転】　 \r\n2. b.jpg  \r\n--- 終了 ---\r\n");
  const std::string ref = tempDir() + "/ref.jpg";
  ASSERT_EQ(run("jpegtran -rotate 90 -trim -outfile " + ref + " " + fixture("exif_o6_date.jpg")), 0);
  EXPECT_EQ(djpegPixels(f.out + "/a.jpg"), djpegPixels(ref));
  std::string orientation;
  run("exiftool -s3 -n -Orientation " + f.out + "/a.jpg", &orientation);
  EXPECT_EQ(orientation, "1\n");
  EXPECT_EQ(djpegPixels(f.out + "/b.jpg"), djpegPixels(fixture("s2x2_127x93.jpg")));
  // The run's save options became the interactive ones.
  EXPECT_EQ(after.Progress, 1);
  EXPECT_EQ(after.Exif, 1);
}

TEST(BatchCli, LogOnStdoutAndExitStatus) {
  Folders f;
  f.add("s2x2_33x17.jpg", "a.jpg");
  std::ofstream(f.in + "/b.jpg") << "not a picture";
  const std::string ini = tempDir() + "/none.ini";
  std::ofstream(ini) << "";  // empty: the defaults, not the user's settings
  std::string out;
  EXPECT_EQ(run(cli() + " batch " + f.in + " " + f.out + " --ini " + ini + " --jobs 2 --mirror h", &out), 1);
  EXPECT_EQ(out.rfind("1. a.jpg  \n2. b.jpg ", 0), 0u) << out;
  EXPECT_NE(out.find("--- 終了 ---\n"), std::string::npos);
  // The second time the outputs exist: answered "いいえ" without --overwrite.
  fs::remove(f.in + "/b.jpg");
  EXPECT_EQ(run(cli() + " batch " + f.in + " " + f.out + " --ini " + ini + " --mirror h", &out), 0);
  EXPECT_EQ(out, "1. a.jpg  (ｷｬﾝｾﾙ)\n \n--- 終了 ---\n");
  EXPECT_EQ(run(cli() + " batch " + f.in + " " + f.out + " --ini " + ini + " --mirror h --overwrite", &out), 0);
  EXPECT_EQ(out, "1. a.jpg  \n--- 終了 ---\n");
  // Without operation flags the INI's Batch choices apply: here rotate 180.
  std::ofstream(ini) << "[Batch]\nOption=3586\n";
  const std::string out2 = tempDir() + "/out2";
  EXPECT_EQ(run(cli() + " batch " + f.in + " " + out2 + " --ini " + ini), 0);
  const std::string ref = tempDir() + "/ref.jpg";
  ASSERT_EQ(run(cli() + " edit " + f.in + "/a.jpg " + ref + " --rotate 180"), 0);
  EXPECT_EQ(test::readFile(out2 + "/a.jpg"), test::readFile(ref));
}

}  // namespace
}  // namespace fnw::batch

namespace fnw::batch {
namespace {

// PPM pixels of a file as rows of RGB bytes (djpeg's header removed).
std::vector<uint8_t> rgbRows(const std::string& path, int& width, int& height) {
  const std::string ppm = djpegPixels(path);
  int maxval = 0;
  int used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &used) != 3) return {};
  return std::vector<uint8_t>(ppm.begin() + used + 1, ppm.end());
}

// Pixels that differ between two decodes, outside the rectangle `keep`.
int changesOutside(const std::string& a, const std::string& b, fnw::PixelRect keep) {
  int w = 0, h = 0, w2 = 0, h2 = 0;
  const std::vector<uint8_t> pa = rgbRows(a, w, h);
  const std::vector<uint8_t> pb = rgbRows(b, w2, h2);
  if (pa.empty() || pa.size() != pb.size()) return -1;
  int changed = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (x >= keep.left && x < keep.right && y >= keep.top && y < keep.bottom) continue;
      const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
      if (pa[i] != pb[i] || pa[i + 1] != pb[i + 1] || pa[i + 2] != pb[i + 2]) ++changed;
    }
  }
  return changed;
}

TEST(BatchPixels, DateIsImprintedWhereThereIsOne) {
  Folders f;
  f.add("exif_o6_date.jpg", "a.jpg");
  f.add("s2x2_127x93.jpg", "b.jpg");  // no shooting date
  f.add("cmyk.jpg", "c.jpg");         // no imprint on CMYK
  BatchChoices c = choicesFor(f);
  c.date = true;
  RecordingHost host;
  const BatchSummary s = runJob(c, host, 2);
  EXPECT_EQ(host.log(),
            "1. a.jpg  \r\n2. b.jpg 日付情報がありません。 \r\n"
            "3. c.jpg この形式の画像には貼り付けできません。 \r\n--- 終了 ---\r\n");
  EXPECT_EQ(s.failed, 0);  // the date is skipped, the pictures are still saved
  EXPECT_NE(djpegPixels(f.out + "/a.jpg"), djpegPixels(f.in + "/a.jpg"));
  EXPECT_EQ(djpegPixels(f.out + "/b.jpg"), djpegPixels(f.in + "/b.jpg"));
  EXPECT_EQ(djpegPixels(f.out + "/c.jpg"), djpegPixels(f.in + "/c.jpg"));
}

TEST(BatchPixels, HolesAreFilledOnlyWhereTheListSays) {
  Folders f;
  f.add("s2x2_320x240.jpg", "a.jpg");
  BatchChoices c = choicesFor(f);
  c.holeFilling = true;
  c.holeListPath = tempDir() + "/holes.aul";
  // y, x, size, size: a 3x3 square around (100, 50), inside the MCU at (96, 48).
  std::ofstream(c.holeListPath, std::ios::binary) << "FNWY-ANA-100\r\n50,100,3,3\r\n";
  RecordingHost host;
  const BatchSummary s = runJob(c, host);
  EXPECT_EQ(host.log(), "1. a.jpg  \r\n--- 終了 ---\r\n");
  EXPECT_EQ(s.failed, 0);
  const std::string out = f.out + "/a.jpg";
  EXPECT_NE(djpegPixels(out), djpegPixels(f.in + "/a.jpg"));
  // Outside the re-encoded MCU (and the one pixel that smooth upsampling
  // reaches beyond it) nothing changed.
  EXPECT_EQ(changesOutside(out, f.in + "/a.jpg", {95, 47, 113, 65}), 0);
}

}  // namespace
}  // namespace fnw::batch

namespace fnw::batch {
namespace {

// The batch writes what `fennaway-cli edit` writes for the same file and
// flags (the batch's crop is placed inside the picture first, so edit gets
// the placed rectangle).
TEST(BatchCli, OutputsEqualTheEditCommand) {
  if (!test::haveTool("convert-im6.q16")) GTEST_SKIP();
  const std::string holes = tempDir() + "/holes.aul";
  std::ofstream(holes, std::ios::binary) << "FNWY-ANA-100\r\n50,100,3,3\r\n200,300,1,1\r\n";
  const std::string ini = tempDir() + "/none.ini";
  std::ofstream(ini) << "";  // empty: the defaults, not the user's settings
  struct Case {
    const char* picture;  // empty: the 800x600 one
    std::string batchFlags;
    std::string editFlags;
  } cases[] = {
      {"", "--crop 320,0,640,480 --optimize", "--crop 160,0,640,480 --optimize"},
      {"", "--cutoff 3:2 --auto-portrait --block-unit --progressive",
       "--cutoff 3:2 --auto-portrait --block-unit --progressive"},
      {"", "--rotate 270 --fixed 900x500 --margin 00FF00", "--rotate 270 --fixed 900x500 --margin 00FF00"},
      {"", "--holes " + holes + " --grey --restart", "--holes " + holes + " --grey --restart"},
      {"exif_o6_date.jpg", "--auto-rotate --date --keep exif", "--auto-rotate --date --keep exif"},
      {"exif_o6_date.jpg", "--date --crop 16,16,64,48", "--date --crop 16,16,64,48"},
      {"s2x1_prog.jpg", "--transverse --invert --reset-orientation",
       "--transverse --invert --reset-orientation"},
  };
  for (const Case& k : cases) {
    Folders f;
    const std::string source = *k.picture ? fixture(k.picture) : picture800x600();
    fs::copy_file(source, f.in + "/a.jpg");
    ASSERT_EQ(run(cli() + " batch " + f.in + " " + f.out + " --ini " + ini + " " + k.batchFlags +
                  " >/dev/null"),
              0)
        << k.batchFlags;
    const std::string edited = tempDir() + "/edited.jpg";
    // The batch's flags say the whole coding; edit would keep the source's
    // where no flag speaks, so it is told the batch's choice outright.
    const auto has = [&](const char* flag) { return k.editFlags.find(flag) != std::string::npos; };
    std::string coding;
    if (!has("--progressive")) coding += " --baseline";
    if (!has("--optimize") && !has("--progressive")) coding += " --standard-tables";
    if (!has("--restart")) coding += " --no-restart";
    ASSERT_EQ(run(cli() + " edit " + source + " " + edited + " --ini " + ini + coding + " " + k.editFlags +
                  " >/dev/null 2>&1"),
              0)
        << k.editFlags;
    EXPECT_EQ(test::readFile(f.out + "/a.jpg"), test::readFile(edited)) << k.batchFlags;
  }
}

}  // namespace
}  // namespace fnw::batch

namespace fnw::batch {
namespace {

// Two files, the second turned by its Exif orientation and its save failing:
// the failure shows in the second file's line and the run still finishes.
TEST(BatchRun, FailedSaveShowsInItsFilesLine) {
  Folders f;
  f.add("s2x2_33x17.jpg", "a.jpg");
  f.add("exif_o6_date.jpg", "b.jpg");
  fs::create_directories(f.out + "/b.jpg");  // a folder where the file should go
  BatchChoices c = choicesFor(f);
  c.autoRotate = true;
  RecordingHost host;
  host.answers = {OverwriteAnswer::Yes};
  const BatchSummary s = runJob(c, host, 2);
  const std::string log = host.log();
  EXPECT_EQ(log.rfind("1. a.jpg  \r\n2. b.jpg 【自動回転】　書き込みできません。", 0), 0u) << log;
  const std::string tail = " \r\n--- 終了 ---\r\n";
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
  // The reason of the failed write stays on the file's line: three lines,
  // no other break.
  std::size_t breaks = 0;
  for (std::size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1)) {
    ++breaks;
    EXPECT_EQ(log[at - 1], '\r') << log;
  }
  EXPECT_EQ(breaks, 3u) << log;
  EXPECT_NE(log.find("書き込みできません。 cannot write "), std::string::npos) << log;
  EXPECT_EQ(s.failed, 1);
  EXPECT_TRUE(fs::exists(f.out + "/a.jpg"));
}

// A file cut off in its scan and one with stray bytes between segments are
// still saved (the missing part mid-grey), but the reader's warning shows in
// their lines, once, whether the file takes one pass or two, by rows or
// whole; the empty file fails as before.
TEST(BatchRun, DamagedFilesSayWhatTheReaderFound) {
  const std::vector<uint8_t> good = test::readFile(fixture("s2x2_320x240.jpg"));
  struct Recipe {
    const char* what;
    void (*set)(BatchChoices&);
  } recipes[] = {
      {"plain save", [](BatchChoices&) {}},
      {"grey", [](BatchChoices& c) { c.grey = true; }},
      {"progressive", [](BatchChoices& c) { c.progressive = true; }},
      {"grey, then a crop",
       [](BatchChoices& c) {
         c.grey = true;
         c.crop = true;
         c.cropLeft = c.cropTop = "0";
         c.cropWidth = c.cropHeight = "64";
       }},
  };
  for (const Recipe& r : recipes) {
    SCOPED_TRACE(r.what);
    Folders f;
    test::writeFile(f.in + "/a.jpg", test::truncatedInScan(good));
    test::writeFile(f.in + "/b.jpg", test::bytesBetweenSegments(good));
    test::writeFile(f.in + "/c.jpg", {});
    BatchChoices c = choicesFor(f);
    r.set(c);
    RecordingHost host;
    const BatchSummary s = runJob(c, host, 2);
    const std::string log = host.log();
    EXPECT_EQ(log.rfind("1. a.jpg データが中断しています \r\n"
                        "2. b.jpg 余分なデータを無視しました \r\n"
                        "3. c.jpg ",
                        0),
              0u)
        << log;
    const std::string tail = " \r\n--- 終了 ---\r\n";
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
    EXPECT_EQ(s.failed, 1);
    EXPECT_TRUE(fs::exists(f.out + "/a.jpg"));
    EXPECT_TRUE(fs::exists(f.out + "/b.jpg"));
  }
}

}  // namespace
}  // namespace fnw::batch
