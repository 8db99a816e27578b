// The batch job: one recipe applied to every JPEG file of a folder, each
// result written into an output folder, each file logged. Files run on
// several worker threads at once, each with its own document (and so its own
// reader and pass state); the log still comes out as a one-thread run writes
// it: whole lines, in file order, numbered in that order.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/batch_choices.h"
#include "codec/save_request.h"
#include "ops/crop_geometry.h"
#include "settings/settings.h"

namespace fnw::batch {

// The buttons of the overwrite question.
enum class OverwriteAnswer : int {
  Yes = 1,     // "はい(&Y)"
  All = 1038,  // "すべて上書き(&A)"
  No = 7,      // "いいえ(&N)"
  Cancel = 2,  // "ｷｬﾝｾﾙ" (also the close box)
};

// The facts of one step whose result may differ from what the recipe asked,
// for a host that tells them apart from the log (the command-line tool says
// them on stderr). The log keeps the window's words; these are the numbers
// behind them, and whether anything is worth saying is the host's call.
struct FileNote {
  enum class Kind {
    Turn,        // `choice` turns `picture`, which may lose partial edge blocks
    Crop,        // the save crops `crop` out of `picture`
    Skipped,     // a step left the file alone; `text` is what the log got
    IccDropped,  // the file written lacks its source's ICC profile
  };
  Kind kind = Kind::Skipped;
  std::string file;      // the input file's path
  PictureGrid picture;   // the picture as the step found it (Turn, Crop)
  int choice = 0;        // Turn: the dialog picture
  bool cutOff = false;   // Crop: a cut-off (ratioW:ratioH) rather than `asked`
  CropBox asked;         // Crop: the rectangle typed
  int ratioW = 0, ratioH = 0;
  PixelRect crop;        // Crop: the rectangle handed to the save
  std::string text;      // Skipped
};

// What the batch dialog (or the command-line tool) offers the job. Calls
// come from the job's threads, never two at once, except noteFile.
class BatchHost {
 public:
  virtual ~BatchHost() = default;
  // The overwrite question for an output file that exists (its file name).
  virtual OverwriteAnswer askOverwrite(const std::string& fileName) = 0;
  // Text for the end of the log; line breaks are "\r\n", and every call
  // but the ones of the checks before a run ends with one.
  virtual void appendLog(std::string_view text) = 0;
  // Starts the log afresh.
  virtual void clearLog() = 0;
  // A message box (the refused crop start); `field` 0..3 names the crop
  // field (left, top, width, height) that gets the focus.
  virtual void showMessageBox(std::string_view text, int field) = 0;
  // The main window's status line; empty clears it.
  virtual void showStatus(std::string_view) {}
  // A fact of one file, told from the worker running it as the step is
  // taken: several workers may call at once, and the call holds up only its
  // own file. The window has nothing to add to its log, so by default this
  // does nothing.
  virtual void noteFile(const FileNote&) {}
};

struct BatchSummary {
  int files = 0;          // files taken (the log's numbering)
  int failed = 0;         // files that were not written for an error
  bool stopped = false;   // a stop was requested
  bool cancelled = false; // "ｷｬﾝｾﾙ" at an overwrite question
};

// Output path of input file `name`: the suffix goes before the name's last
// "." (when that is not its first character), else at the end.
std::string outputPathFor(const std::string& folder, const std::string& name,
                          const std::string& suffix);

// The input files in run order: the "jpg" pass, then "jpeg", then "jpe";
// each takes the files whose extension is its own, ignoring case, in name
// order.
std::vector<std::string> listInputFiles(const std::string& folder);

class BatchJob {
 public:
  BatchJob() = default;
  ~BatchJob();
  BatchJob(const BatchJob&) = delete;
  BatchJob& operator=(const BatchJob&) = delete;

  // The checks of "実　行" before a run: the crop start, the crop histories,
  // the folders made absolute and compared, then tidied, the output folder
  // made and tried. False when nothing may start (the reason is in the log
  // or a message box). `settings` receives the crop histories.
  static bool checkBeforeRun(BatchChoices& choices, settings::Settings& settings, BatchHost& host);

  // Runs the whole job on the calling thread with `jobs` workers (0: one per
  // core). `settings` gives the save, date and tint settings and receives the
  // save options the run applies. Returns when the closing line is logged.
  BatchSummary run(const BatchChoices& choices, settings::Settings& settings, BatchHost& host,
                   int jobs = 0);

  // The dialog's way: run() on a thread of its own. False when a run is
  // going already.
  bool start(const BatchChoices& choices, settings::Settings& settings, BatchHost& host,
             int jobs = 0);
  // Waits for a started run and returns its summary.
  BatchSummary wait();

  // "中止しますか？" answered Yes: every worker stops at its next check.
  void requestStop() { stop_ = true; }
  bool stopRequested() const { return stop_; }
  bool running() const { return running_; }

 private:
  BatchSummary runImpl(const BatchChoices& choices, settings::Settings& settings, BatchHost& host,
                       int jobs);

  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
  std::thread thread_;
  BatchSummary last_;
};

}  // namespace fnw::batch
