// The batch dialog's rules without a window: what it opens with, which
// controls take input, the exclusions, the refusals before a run (message
// 283 with its field), what goes back into the settings, and the bridge that
// carries a run's questions to the window's thread.
#include "shell/core/batch_dialog_model.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "res/string_table.h"
#include "test_support.h"

namespace fnw::shell {
namespace {

namespace fs = std::filesystem;
using batch::OverwriteAnswer;
namespace option = batch::option;

// Builds default settings with only the batch option word replaced, so each case differs from the
// defaults in its bits alone.
settings::Settings withOption(uint32_t bits) {
  settings::Settings s;
  s.Batch.Option = static_cast<int>(bits);
  return s;
}

// The constructor reads the stored values into texts: the crop-left text is the first stored CropX
// value, and the keep boxes come up on while every effect box is off.
TEST(BatchDialogModel, OpensWithTheStoredChoices) {
  settings::Settings s;
  s.Batch.SrcDir = "/pictures/in";
  s.Batch.DstDir = "/pictures/out";
  s.Batch.Suffix = "_s";
  s.CropX = {16, 0, 32, 64, 96};
  BatchDialogModel m(s, "/thumbs");
  EXPECT_TRUE(m.choices.keepExif && m.choices.keepComment && m.choices.keepOther);
  EXPECT_FALSE(m.choices.crop || m.choices.cutOff || m.choices.grey || m.choices.tint);
  EXPECT_EQ(m.choices.inputFolder, "/pictures/in");
  EXPECT_EQ(m.choices.outputFolder, "/pictures/out");
  EXPECT_EQ(m.choices.cropLeft, "16");
  // history(0) holds the CropX values as texts, so index 4 is the fifth stored value.
  EXPECT_EQ(m.history(0)[4], "96");
  EXPECT_EQ(m.fixedWidthText, "1024");
  EXPECT_TRUE(m.log().empty());
  EXPECT_FALSE(m.ran());

  // Grey wins over tint, crop over cut-off; the thumbnail list's folder is
  // the input when its box is stored on.
  BatchDialogModel both(withOption(option::kGrey | option::kTint | option::kCrop | option::kCutOff |
                                   option::kFromThumbnailList),
                        "/thumbs");
  EXPECT_TRUE(both.choices.grey);
  EXPECT_FALSE(both.choices.tint);
  EXPECT_TRUE(both.choices.crop);
  EXPECT_FALSE(both.choices.cutOff);
  EXPECT_EQ(both.choices.inputFolder, "/thumbs");
}

TEST(BatchDialogModel, HoleListOnlyWhenItsFileExists) {
  const std::string list = test::tempDir() + "/holes.aul";
  // Writes the list file so that it exists when the first model is built; only its presence
  // matters here.
  std::ofstream(list) << "FNWY-ANA-100\n";
  settings::Settings s = withOption(option::kHoleFilling);
  s.HoleList = list;
  BatchDialogModel present(s, "");
  EXPECT_EQ(present.choices.holeListPath, list);
  EXPECT_TRUE(present.choices.holeFilling);
  EXPECT_TRUE(present.enables(false).holeFilling);

  // The ".gone" suffix names a file this test never creates, so the model opens with no list path
  // and with hole filling off, although the stored bit is still set.
  s.HoleList = list + ".gone";
  BatchDialogModel missing(s, "");
  EXPECT_TRUE(missing.choices.holeListPath.empty());
  EXPECT_FALSE(missing.choices.holeFilling);
  EXPECT_FALSE(missing.enables(false).holeFilling);
  // Giving an existing path afterwards opens the hole-filling box again, even though the choice
  // was cleared when the model opened.
  missing.setHoleListPath(list);
  EXPECT_TRUE(missing.enables(false).holeFilling);
}

// Each row sets the option bits and the running flag and lists the enables it expects. In "cut-off
// other", only two of the four crop fields take input, while "crop" opens all four.
TEST(BatchDialogModel, EnableRules) {
  struct Case {
    const char* what;
    uint32_t bits;
    bool running;
    std::array<bool, 4> crop;
    bool ratio, input, folderButtons, fixedFields, grey, tint;
  };
  // Both values are placed in the ratio bits of the option word by shifting them left by
  // kRatioShift, so they combine with the flag bits by OR.
  const uint32_t other = static_cast<uint32_t>(batch::kOtherRatio) << option::kRatioShift;
  const uint32_t threeTwo = 3u << option::kRatioShift;
  const Case cases[] = {
      {"defaults", option::kDefault, false, {false, false, false, false}, false, true, true, false, true, true},
      {"crop", option::kCrop, false, {true, true, true, true}, false, true, true, false, true, true},
      {"cut-off 3:2", option::kCutOff | threeTwo, false, {false, false, false, false}, true, true, true, false, true, true},
      {"cut-off other", option::kCutOff | other, false, {false, false, true, true}, true, true, true, false, true, true},
      {"thumbnail list", option::kFromThumbnailList, false, {false, false, false, false}, false, false, true, false, true, true},
      {"grey", option::kGrey, false, {false, false, false, false}, false, true, true, false, true, false},
      {"tint", option::kTint, false, {false, false, false, false}, false, true, true, false, false, true},
      {"running", option::kDefault, true, {false, false, false, false}, false, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    BatchDialogModel m(withOption(c.bits), "/thumbs");
    const BatchEnables e = m.enables(c.running);
    EXPECT_EQ(e.cropFields, c.crop) << c.what;
    EXPECT_EQ(e.ratio, c.ratio) << c.what;
    EXPECT_EQ(e.inputFolder, c.input) << c.what;
    EXPECT_EQ(e.outputFolderButton, c.folderButtons) << c.what;
    // The tint swatch is checked against the same column as the output-folder button, so the two
    // must always agree; in the table, only a running batch turns them off.
    EXPECT_EQ(e.tintSwatch, c.folderButtons) << c.what;
    EXPECT_EQ(e.fixedSizeFields, c.fixedFields) << c.what;
    EXPECT_EQ(e.grey, c.grey) << c.what;
    EXPECT_EQ(e.tint, c.tint) << c.what;
  }
  // No row sets FixSize, so every row expects the fixed-size fields off; this check shows that
  // FixSize alone opens them.
  settings::Settings fixed;
  fixed.FixSize = 1;
  EXPECT_TRUE(BatchDialogModel(fixed, "").enables(false).fixedSizeFields);
}

// Each setter of an exclusive pair clears the other box, so whichever box was set last wins: tint,
// then grey, leaves grey on, and tint again clears grey.
TEST(BatchDialogModel, ExclusionsAndTheThumbnailListsFolder) {
  BatchDialogModel m(settings::Settings{}, "/thumbs");
  m.setTint(true);
  m.setGrey(true);
  EXPECT_TRUE(m.choices.grey);
  EXPECT_FALSE(m.choices.tint);
  m.setTint(true);
  EXPECT_FALSE(m.choices.grey);
  m.setCutOff(true);
  m.setCrop(true);
  EXPECT_FALSE(m.choices.cutOff);
  m.setCutOff(true);
  EXPECT_FALSE(m.choices.crop);

  // The list's folder comes and goes; what the user typed comes back.
  m.choices.inputFolder = "/typed";
  m.setFromThumbnailList(true);
  EXPECT_EQ(m.choices.inputFolder, "/thumbs");
  EXPECT_FALSE(m.enables(false).inputFolder);
  m.setFromThumbnailList(false);
  EXPECT_EQ(m.choices.inputFolder, "/typed");
  EXPECT_TRUE(m.enables(false).inputFolder);
}

// Both paths lie under the test's temporary folder, but only the input is created. The tests can
// therefore tell whether a run made the output folder itself.
struct RunFolders {
  std::string in = test::tempDir() + "/in";
  std::string out = test::tempDir() + "/out";
  RunFolders() { fs::create_directories(in); }
};

// Each case has a single bad field; the rest are valid, with crop on. A refusal must leave the
// typed texts, the histories and the option bits as they were, and must not create the output
// folder.
TEST(BatchDialogModel, RefusedValuesKeepWhatWasTypedAndNameTheirField) {
  struct Case {
    const char* what;
    const char* left;
    const char* top;
    const char* width;
    const char* fixedWidth;
    const char* suffix;
    BatchField field;
    const char* message;  // empty: only the field is checked
  };
  // The cases keep c_str() pointers into this string, so it is declared before the table and
  // outlives it.
  const std::string m283(stringText(msg::kCropStart));
  const Case cases[] = {
      {"left not a multiple of 8", "12", "0", "320", "1024", "", BatchField::CropLeft, m283.c_str()},
      {"top not a multiple of 8", "8", "20", "320", "1024", "", BatchField::CropTop, m283.c_str()},
      {"left not a number", "x", "0", "320", "1024", "", BatchField::CropLeft, ""},
      {"negative left", "-8", "0", "320", "1024", "", BatchField::CropLeft, ""},
      {"width of 0", "0", "0", "0", "1024", "", BatchField::CropWidth, ""},
      {"width too large", "0", "0", "70000", "1024", "", BatchField::CropWidth, ""},
      {"fixed width not a number", "0", "0", "320", "12a", "", BatchField::FixedWidth, ""},
      {"suffix with a folder", "0", "0", "320", "1024", "a/b", BatchField::Suffix, ""},
  };
  for (const Case& c : cases) {
    RunFolders f;
    settings::Settings s = withOption(option::kCrop);
    // FixSize on, the condition under which the enable rules open the fixed-size fields, so the
    // fixed-width case edits a field that is in use.
    s.FixSize = 1;
    const settings::ValueList before = s.CropX;
    BatchDialogModel m(s, "");
    m.choices.inputFolder = f.in;
    m.choices.outputFolder = f.out;
    m.choices.cropLeft = c.left;
    m.choices.cropTop = c.top;
    m.choices.cropWidth = c.width;
    m.fixedWidthText = c.fixedWidth;
    m.choices.suffix = c.suffix;
    EXPECT_FALSE(m.prepareRun()) << c.what;
    ASSERT_TRUE(m.refusal()) << c.what;
    EXPECT_EQ(m.refusal()->field, c.field) << c.what;
    EXPECT_FALSE(m.refusal()->message.empty()) << c.what;
    // Tests the first character; an empty message column leaves the text unchecked beyond being
    // non-empty.
    if (*c.message) {
      EXPECT_EQ(m.refusal()->message, c.message) << c.what;
    }
    EXPECT_EQ(m.choices.cropLeft, c.left) << c.what;
    EXPECT_EQ(m.fixedWidthText, c.fixedWidth) << c.what;
    // A refused run does not push the typed left value into the history, so entry 0 still equals
    // the first stored CropX value.
    EXPECT_EQ(m.history(0)[0], std::to_string(before[0])) << c.what;
    EXPECT_FALSE(m.ran()) << c.what;
    EXPECT_FALSE(fs::exists(f.out)) << c.what;
    // storeOnClose writes into a copy, so the comparison with the original option word shows that
    // a refused run changes no bits.
    settings::Settings after = s;
    m.storeOnClose(after);
    EXPECT_EQ(after.Batch.Option, s.Batch.Option) << c.what;
  }
}

// A missing output folder, or one that names the input folder, is written to the log as one line
// ending in CRLF instead of setting a refusal. After the second attempt the log holds only its own
// message, not both.
TEST(BatchDialogModel, FolderProblemsGoToTheLog) {
  RunFolders f;
  BatchDialogModel m(settings::Settings{}, "");
  m.choices.inputFolder = f.in;
  m.choices.outputFolder = "";
  EXPECT_FALSE(m.prepareRun());
  EXPECT_EQ(m.log(), std::string(stringText(msg::kNoFolder)) + "\r\n");
  EXPECT_FALSE(m.refusal());
  // With the trailing slash the text differs from the input, yet it is still taken as the same
  // folder; the check happens on a tidied copy, not on the choice.
  m.choices.outputFolder = f.in + "/";
  EXPECT_FALSE(m.prepareRun());
  EXPECT_EQ(m.log(), std::string(stringText(msg::kSameFolder)) + "\r\n");
  EXPECT_EQ(m.choices.outputFolder, f.in + "/");  // as typed
  EXPECT_FALSE(m.ran());
}

// The thumbnail-list box is on, so the input is the folder given to the constructor. With the
// default CropX {0,32,64,96,128}, the new 16 goes in front and 128 drops out. 640 is already in
// CropW, so it only moves to the front: {640,320,768,800,1024}. The histories change at
// prepareRun; the settings take them only in storeOnClose.
TEST(BatchDialogModel, AcceptedRunMovesTheHistoriesAndTheSettingsTakeThemOnClose) {
  RunFolders f;
  settings::Settings s = withOption(option::kCrop | option::kProgressive | option::kFromThumbnailList);
  s.Batch.SrcDir = "/typed";
  s.CropW = {320, 768, 640, 800, 1024};
  BatchDialogModel m(s, f.in);
  m.choices.outputFolder = f.out + "/ ";
  m.choices.cropLeft = "16";
  m.choices.cropWidth = "640";  // in the list: moves to the front
  m.fixedWidthText = "2000";
  const std::optional<batch::BatchChoices> run = m.prepareRun();
  ASSERT_TRUE(run);
  EXPECT_TRUE(m.ran());
  EXPECT_EQ(run->outputFolder, f.out);  // made absolute and tidied
  EXPECT_EQ(run->inputFolder, f.in);
  EXPECT_EQ(run->fixedWidth, 2000);
  EXPECT_TRUE(fs::is_directory(f.out));
  EXPECT_EQ(m.history(0)[0], "16");
  EXPECT_EQ(m.history(0)[4], "96");  // 128 dropped out
  EXPECT_EQ(m.history(2)[0], "640");
  EXPECT_EQ(m.history(2)[2], "768");

  settings::Settings after = s;
  m.storeOnClose(after);
  EXPECT_EQ(after.CropX, (settings::ValueList{16, 0, 32, 64, 96}));
  EXPECT_EQ(after.CropW, (settings::ValueList{640, 320, 768, 800, 1024}));
  EXPECT_EQ(static_cast<uint32_t>(after.Batch.Option), option::kCrop | option::kProgressive | option::kFromThumbnailList);
  EXPECT_EQ(after.Batch.DstDir, f.out);
  EXPECT_EQ(after.Batch.SrcDir, "/typed");  // the list's folder stays the list's
  // The fixed-width text "2000" is stored as a number on close.
  EXPECT_EQ(after.FixedWidth, 2000);
}

// A window thread of its own: runs what is posted, in order.
class FakeWindowThread {
 public:
  // thread_ is declared after the mutex, the condition variable and the queue, so those are built
  // before the loop can touch them.
  FakeWindowThread() : thread_([this] { loop(); }) {}
  // The empty function posted here is a stop marker. Everything posted before it still runs, then
  // the loop returns and join ends.
  ~FakeWindowThread() {
    post({});
    thread_.join();
  }
  void post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
    ready_.notify_one();
  }

 private:
  void loop() {
    while (true) {
      std::function<void()> fn;
      {
        std::unique_lock lock(mutex_);
        // The predicate guards against spurious wakeups; the loop takes an item only when the
        // queue has one.
        ready_.wait(lock, [this] { return !queue_.empty(); });
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      // An empty function ends the loop; anything posted after it is never run.
      if (!fn) return;
      // The call runs outside the lock, so it may post further work without deadlocking.
      fn();
    }
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::thread thread_;
};

TEST(BatchRunBridge, QuestionsWaitForTheWindowAndLogLinesKeepTheirOrder) {
  FakeWindowThread window;
  std::vector<std::string> lines;
  std::vector<std::string> asked;
  std::thread::id askedOn;
  // The bridge is handed three things: a way to post work to the window thread, a log sink, and
  // the asker that answers overwrite questions.
  BatchRunBridge bridge([&](std::function<void()> fn) { window.post(std::move(fn)); },
                        [&](const std::string& l) { lines.push_back(l); },
                        [&](const std::string& name) {
                          askedOn = std::this_thread::get_id();
                          asked.push_back(name);
                          // The first question gets All and every later one gets No, so each
                          // result shows that the answer returned belongs to its own call.
                          return asked.size() == 1 ? OverwriteAnswer::All : OverwriteAnswer::No;
                        });
  std::thread worker([&] {
    bridge.appendLog("1. a.jpg ");
    EXPECT_EQ(bridge.askOverwrite("a.jpg"), OverwriteAnswer::All);
    bridge.appendLog(" \r\n");
    EXPECT_EQ(bridge.askOverwrite("b.jpg"), OverwriteAnswer::No);
  });
  worker.join();
  // The queue runs in order, so when this call runs, every earlier post, including the log
  // appends, has run. The future also orders those writes before the reads below.
  std::promise<void> drained;
  window.post([&] { drained.set_value(); });
  drained.get_future().wait();
  EXPECT_EQ(lines, (std::vector<std::string>{"1. a.jpg ", " \r\n"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"a.jpg", "b.jpg"}));
  // The asker ran on the window thread, not on the worker that asked.
  EXPECT_NE(askedOn, worker.get_id());
}

// Whether the worker posts its question before or after abandon(), askOverwrite must end in Cancel
// without a window to answer it.
TEST(BatchRunBridge, AbandonedQuestionsAreCancelledWithoutWaiting) {
  // Posted calls are never run: the window is gone.
  std::vector<std::function<void()>> dropped;
  BatchRunBridge bridge([&](std::function<void()> fn) { dropped.push_back(std::move(fn)); },
                        [](const std::string&) {}, [](const std::string&) { return OverwriteAnswer::Yes; });
  std::thread worker([&] { EXPECT_EQ(bridge.askOverwrite("a.jpg"), OverwriteAnswer::Cancel); });
  bridge.abandon();
  worker.join();
  // After abandon() a new question returns Cancel at once, even though the asker would answer Yes.
  EXPECT_EQ(bridge.askOverwrite("b.jpg"), OverwriteAnswer::Cancel);
}

// Each CRLF pair becomes a single LF, while a lone CR not followed by LF is left as it is.
TEST(BatchDialogModel, LogBoxTextHasLineFeedsOnly) {
  EXPECT_EQ(logBoxText("1. a.jpg  \r\n--- 終了 ---\r\n"), "1. a.jpg  \n--- 終了 ---\n");
  EXPECT_EQ(logBoxText("a\rb\n"), "a\rb\n");
}

}  // namespace
}  // namespace fnw::shell
