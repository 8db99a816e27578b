/*
 * Keeps the batch dialog's editable BatchChoices and field texts. It holds paired options mutually
 * exclusive and works out which controls are enabled. prepareRun checks the texts, then calls
 * BatchJob::checkBeforeRun with a working copy of the settings and with the model itself, whose
 * showMessageBox records a refusal. storeOnClose writes the choices and crop histories back only
 * after a run was accepted. BatchRunBridge carries log lines and overwrite questions from a job to
 * the side that runs posted functions, and blocks the asker until an answer or abandon.
 */
#include "shell/core/batch_dialog_model.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace fnw::shell {

namespace {

// The largest side a JPEG frame can have.
constexpr int kMaxSide = 65535;

// A whole number and nothing else (blanks around it allowed).
std::optional<int> wholeNumber(const std::string& text) {
  // Only spaces are trimmed, and one leading plus sign is allowed. from_chars must consume the
  // rest. " +42 " gives 42; "4 2", "+", a blank text and an out-of-range number give nullopt.
  std::size_t first = text.find_first_not_of(' ');
  std::size_t last = text.find_last_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const char* b = text.data() + first;
  const char* e = text.data() + last + 1;
  if (*b == '+') ++b;
  int v = 0;
  const auto [end, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || end != e) return std::nullopt;
  return v;
}

std::optional<BatchRefusal> checkRange(const std::string& text, int low, int high,
                                       const char* name, BatchField field) {
  const std::optional<int> v = wholeNumber(text);
  if (v && *v >= low && *v <= high) return std::nullopt;
  return BatchRefusal{std::string(name) + "には " + std::to_string(low) + "～" +
                          std::to_string(high) + " の整数を指定して下さい。",
                      field};
}

// Both tables, and cropText, use the order left, top, width, height.
constexpr const char* kCropNames[kBatchCropFields] = {"切り抜きの左", "切り抜きの上",
                                                     "切り抜きの幅", "切り抜きの高さ"};
constexpr BatchField kCropFields[kBatchCropFields] = {BatchField::CropLeft, BatchField::CropTop,
                                                     BatchField::CropWidth, BatchField::CropHeight};

// Returns a pointer into the choices that were passed in.
std::string* cropText(batch::BatchChoices& c, int field) {
  std::string* texts[kBatchCropFields] = {&c.cropLeft, &c.cropTop, &c.cropWidth, &c.cropHeight};
  return texts[field];
}

}  // namespace

BatchDialogModel::BatchDialogModel(const settings::Settings& settings,
                                   const std::string& thumbnailFolder)
    : work_(settings), thumbnailFolder_(thumbnailFolder.empty() ? settings.DirTree : thumbnailFolder) {
  work_.DirTree = thumbnailFolder_;
  choices = batch::choicesFromSettings(work_);
  typedInputFolder_ = settings.Batch.SrcDir;
  fixedWidthText = std::to_string(choices.fixedWidth);
  fixedHeightText = std::to_string(choices.fixedHeight);
  refreshHistories();
}

void BatchDialogModel::refreshHistories() {
  const settings::ValueList* lists[kBatchCropFields] = {&work_.CropX, &work_.CropY, &work_.CropW,
                                                       &work_.CropH};
  for (int f = 0; f < kBatchCropFields; ++f) {
    // Only the first five entries of each crop list are shown.
    for (int i = 0; i < 5; ++i) history_[f][i] = std::to_string((*lists[f])[i]);
  }
}

void BatchDialogModel::setGrey(bool on) {
  // Turning one of a pair on clears the other; turning it off leaves the other alone.
  choices.grey = on;
  if (on) choices.tint = false;
}

void BatchDialogModel::setTint(bool on) {
  choices.tint = on;
  if (on) choices.grey = false;
}

void BatchDialogModel::setCrop(bool on) {
  choices.crop = on;
  if (on) choices.cutOff = false;
}

void BatchDialogModel::setCutOff(bool on) {
  choices.cutOff = on;
  if (on) choices.crop = false;
}

void BatchDialogModel::setFromThumbnailList(bool on) {
  // Returning when nothing changes stops a second "on" from saving the list's folder as the typed
  // one.
  if (on == choices.fromThumbnailList) return;
  choices.fromThumbnailList = on;
  // Leaving the box gives back what the user had typed, rather than keeping
  // the list's folder as if it had been typed.
  if (on) {
    typedInputFolder_ = choices.inputFolder;
    choices.inputFolder = thumbnailFolder_;
  } else {
    choices.inputFolder = typedInputFolder_;
  }
}

void BatchDialogModel::setHoleListPath(const std::string& path) {
  choices.holeListPath = path;
  // An empty list path also turns hole filling off.
  if (path.empty()) choices.holeFilling = false;
}

BatchEnables BatchDialogModel::enables(bool running) const {
  const batch::BatchChoices& c = choices;
  BatchEnables e;
  e.grey = !c.tint;
  e.tint = !c.grey;
  const bool other = c.ratioIndex == batch::kOtherRatio;
  // Left and top need crop. Width and height also open under cut-off when the "other" ratio is
  // chosen.
  e.cropFields = {c.crop, c.crop, c.crop || (c.cutOff && other), c.crop || (c.cutOff && other)};
  e.ratio = c.cutOff;
  e.inputFolder = !c.fromThumbnailList && !running;
  e.outputFolderButton = !running;
  e.tintSwatch = !running;
  e.fixedSizeFields = c.fixedSize;
  e.holeFilling = !c.holeListPath.empty();
  e.holeListButton = !running;
  return e;
}

void BatchDialogModel::showMessageBox(std::string_view text, int field) {
  // Only indices 0 to 3 map to a crop field; anything else gives BatchField::None.
  refusal_ = BatchRefusal{std::string(text), field >= 0 && field < kBatchCropFields
                                                 ? kCropFields[field]
                                                 : BatchField::None};
}

std::optional<batch::BatchChoices> BatchDialogModel::prepareRun() {
  refusal_.reset();
  batch::BatchChoices run = choices;
  // Values the job would read as something else than typed are refused
  // here, before the job's own checks, with the field to mend.
  if (run.crop || run.cutOff) {
    for (int f = 0; f < kBatchCropFields; ++f) {
      // Left and top are checked only when cropping; width and height are skipped when cut-off
      // uses a preset ratio.
      const bool origin = f < 2;
      if (origin && !run.crop) continue;
      if (!origin && run.cutOff && run.ratioIndex != batch::kOtherRatio) continue;
      // Origins must be 0 to 65535 and sizes 1 to 65535. A passing text is then rewritten in
      // canonical form, so " +0012" becomes "12".
      refusal_ = checkRange(*cropText(run, f), origin ? 0 : 1, kMaxSide, kCropNames[f], kCropFields[f]);
      if (refusal_) return std::nullopt;
      *cropText(run, f) = std::to_string(*wholeNumber(*cropText(run, f)));
    }
  }
  if (run.fixedSize) {
    refusal_ = checkRange(fixedWidthText, 0, kMaxSide, "サイズ指定の幅", BatchField::FixedWidth);
    if (!refusal_) refusal_ = checkRange(fixedHeightText, 0, kMaxSide, "サイズ指定の高さ", BatchField::FixedHeight);
    if (refusal_) return std::nullopt;
  }
  if (run.suffix.find_first_of("/\\") != std::string::npos) {
    refusal_ = BatchRefusal{"出力ファイル名に追加する文字に / や \\ は使えません。", BatchField::Suffix};
    return std::nullopt;
  }
  // Parsable size texts are copied in even when fixed size is off; unparsable ones leave the
  // previous numbers.
  if (const auto w = wholeNumber(fixedWidthText)) run.fixedWidth = *w;
  if (const auto h = wholeNumber(fixedHeightText)) run.fixedHeight = *h;

  if (!batch::BatchJob::checkBeforeRun(run, work_, *this)) {
    // The crop histories moved only when the start was accepted.
    if (!refusal_) refreshHistories();
    return std::nullopt;
  }
  // On success the histories show the job's updated lists, the normalised choices replace the
  // edited ones, and ran_ permits storeOnClose.
  refreshHistories();
  ran_ = true;
  choices = run;
  if (!choices.fromThumbnailList) typedInputFolder_ = choices.inputFolder;
  return run;
}

void BatchDialogModel::takeRunSaveOptions(settings::Settings& into) const {
  // Copies the save options the job may have changed from the working copy into the caller's
  // settings.
  into.Progress = work_.Progress;
  into.Optimize = work_.Optimize;
  into.LineRST = work_.LineRST;
  into.Comment = work_.Comment;
  into.Exif = work_.Exif;
  into.EtcMark = work_.EtcMark;
  into.FixSize = work_.FixSize;
  into.FixedWidth = work_.FixedWidth;
  into.FixedHeight = work_.FixedHeight;
  into.MgnColor = work_.MgnColor;
}

void BatchDialogModel::storeOnClose(settings::Settings& into) const {
  // Before any accepted run, the caller's settings are left untouched.
  if (!ran_) return;
  into.CropX = work_.CropX;
  into.CropY = work_.CropY;
  into.CropW = work_.CropW;
  into.CropH = work_.CropH;
  batch::BatchChoices c = choices;
  // The thumbnail list's folder is the list's; the batch keeps its own.
  if (c.fromThumbnailList) c.inputFolder = typedInputFolder_;
  if (const auto w = wholeNumber(fixedWidthText)) c.fixedWidth = *w;
  if (const auto h = wholeNumber(fixedHeightText)) c.fixedHeight = *h;
  batch::storeChoices(c, into);
}

std::string logBoxText(std::string_view log) {
  std::string out;
  out.reserve(log.size());
  // A carriage return is dropped only before a line feed, so "a\r\nb\r" gives "a\nb\r".
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == '\r' && i + 1 < log.size() && log[i + 1] == '\n') continue;
    out += log[i];
  }
  return out;
}

BatchRunBridge::BatchRunBridge(Post post, std::function<void(const std::string&)> onLog,
                               std::function<batch::OverwriteAnswer(const std::string&)> ask)
    : post_(std::move(post)), onLog_(std::move(onLog)), ask_(std::move(ask)) {}

void BatchRunBridge::appendLog(std::string_view text) {
  // The text is copied into the posted function because the view may not outlive this call.
  post_([this, line = std::string(text)] { onLog_(line); });
}

batch::OverwriteAnswer BatchRunBridge::askOverwrite(const std::string& fileName) {
  std::unique_lock lock(mutex_);
  if (abandoned_) return batch::OverwriteAnswer::Cancel;
  // Each question takes a ticket. The posted answer sets received_ to the latest asked_, and the
  // wait ends once that reaches this ticket or the bridge is abandoned.
  const unsigned ticket = ++asked_;
  lock.unlock();
  post_([this, fileName] {
    const batch::OverwriteAnswer a = ask_(fileName);
    std::lock_guard done(mutex_);
    answer_ = a;
    received_ = asked_;
    answered_.notify_all();
  });
  lock.lock();
  answered_.wait(lock, [&] { return abandoned_ || received_ >= ticket; });
  // If abandon came before the answer, the result is Cancel.
  return received_ >= ticket ? answer_ : batch::OverwriteAnswer::Cancel;
}

void BatchRunBridge::abandon() {
  std::lock_guard lock(mutex_);
  // Wakes every waiting question, and makes later questions return Cancel at once.
  abandoned_ = true;
  answered_.notify_all();
}

}  // namespace fnw::shell
