// The batch dialog's decisions: the choices it opens with, which controls
// are usable, the exclusions between boxes, the checks of "実　行" and what
// goes back into the settings when it closes. The run itself is the batch
// job's; BatchRunBridge carries its log lines and overwrite questions from
// the worker threads to the window's thread.
#pragma once

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "batch/batch_choices.h"
#include "batch/batch_job.h"
#include "settings/settings.h"

namespace fnw::shell {

// Which controls take input. Everything not named here always does.
struct BatchEnables {
  bool grey = true;
  bool tint = true;
  std::array<bool, 4> cropFields{};  // left, top, width, height
  bool ratio = false;
  bool inputFolder = true;  // the edit and its "選択"
  bool outputFolderButton = true;
  bool tintSwatch = true;
  bool fixedSizeFields = false;  // width, height and the margin swatch
  bool holeFilling = false;
  bool holeListButton = true;
  bool operator==(const BatchEnables&) const = default;
};

// A typed value the dialog refuses before a run: the message, and the field
// that gets the focus so the user can mend what they typed.
enum class BatchField { None, CropLeft, CropTop, CropWidth, CropHeight, FixedWidth, FixedHeight, Suffix };
struct BatchRefusal {
  std::string message;
  BatchField field = BatchField::None;
};

// The crop fields' order in the choices and in the histories.
inline constexpr int kBatchCropFields = 4;

class BatchDialogModel : public batch::BatchHost {
 public:
  // The choices from the settings; `thumbnailFolder` is the thumbnail list's
  // folder (the settings' own when empty), the input while that box is on.
  BatchDialogModel(const settings::Settings& settings, const std::string& thumbnailFolder);

  batch::BatchChoices choices;
  // The fixed size fields as typed; checked when a run starts.
  std::string fixedWidthText;
  std::string fixedHeightText;

  // Each crop combo's five items, as text, first item first.
  const std::array<std::string, 5>& history(int field) const { return history_[field]; }

  // The exclusions: checking one of grey/tint or crop/cut-off clears the
  // other; the thumbnail list's box puts its folder into the input field.
  void setGrey(bool on);
  void setTint(bool on);
  void setCrop(bool on);
  void setCutOff(bool on);
  void setFromThumbnailList(bool on);
  void setHoleListPath(const std::string& path);
  const std::string& thumbnailFolder() const { return thumbnailFolder_; }

  BatchEnables enables(bool running) const;

  // "実　行" pressed while idle: the dialog's own value checks, then the
  // batch job's (crop start, folders). On success the choices hold the
  // folders as the run takes them, the crop histories are updated, `ran` is
  // set and the returned choices are the run's snapshot. On refusal the
  // typed values stay as they were; `refusal()` or the log says why.
  std::optional<batch::BatchChoices> prepareRun();
  const std::optional<BatchRefusal>& refusal() const { return refusal_; }

  // The settings the run reads and writes (its own copy: the worker must not
  // share the window's record while it runs).
  settings::Settings& runSettings() { return work_; }
  // After a run: the save options it applied become the window's too.
  void takeRunSaveOptions(settings::Settings& into) const;
  // "閉じる" while idle: with `ran`, the crop histories and the choices go
  // back into the settings.
  void storeOnClose(settings::Settings& into) const;
  bool ran() const { return ran_; }

  // The log box's text ("\r\n" line breaks, as the job writes them).
  const std::string& log() const { return log_; }

  // BatchHost, for the checks before a run (window thread only).
  batch::OverwriteAnswer askOverwrite(const std::string&) override { return batch::OverwriteAnswer::Cancel; }
  void appendLog(std::string_view text) override { log_ += text; }
  void clearLog() override { log_.clear(); }
  void showMessageBox(std::string_view text, int field) override;

 private:
  void refreshHistories();

  settings::Settings work_;
  std::string thumbnailFolder_;
  std::string typedInputFolder_;  // what the field held before the thumbnail list's box
  std::array<std::array<std::string, 5>, kBatchCropFields> history_;
  std::string log_;
  std::optional<BatchRefusal> refusal_;
  bool ran_ = false;
};

// The log text as the log box shows it: "\r\n" becomes a line feed.
std::string logBoxText(std::string_view log);

// Carries a run's calls from the job's threads to the window's thread.
// `post` must run its function later on the window's thread, in order.
// Overwrite questions wait for their answer; once abandoned (the dialog is
// going away) they are answered "ｷｬﾝｾﾙ" at once, so a worker never waits on a
// window that is gone.
class BatchRunBridge : public batch::BatchHost {
 public:
  using Post = std::function<void(std::function<void()>)>;
  BatchRunBridge(Post post, std::function<void(const std::string&)> onLog,
                 std::function<batch::OverwriteAnswer(const std::string&)> ask);

  batch::OverwriteAnswer askOverwrite(const std::string& fileName) override;
  void appendLog(std::string_view text) override;
  void clearLog() override {}
  void showMessageBox(std::string_view, int) override {}
  void abandon();

 private:
  Post post_;
  std::function<void(const std::string&)> onLog_;
  std::function<batch::OverwriteAnswer(const std::string&)> ask_;
  std::mutex mutex_;
  std::condition_variable answered_;
  bool abandoned_ = false;
  unsigned asked_ = 0;     // questions posted
  unsigned received_ = 0;  // answers arrived
  batch::OverwriteAnswer answer_ = batch::OverwriteAnswer::Cancel;
};

}  // namespace fnw::shell
