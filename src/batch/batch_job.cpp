#include "batch/batch_job.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "codec/message_sink.h"
#include "codec/metadata_writer.h"
#include "ops/crop_geometry.h"
#include "ops/date_imprint.h"
#include "ops/date_stamp.h"
#include "ops/document.h"
#include "ops/hole_fill.h"
#include "ops/hole_list.h"
#include "ops/orientation.h"
#include "ops/output_folder.h"
#include "res/string_table.h"

namespace fnw::batch {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr const char* kPatterns[] = {"jpg", "jpeg", "jpe"};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One file's part of the log, kept until every earlier file's part is out.
// Messages of the opener and the passes land here too, without a break.
class FileLog : public MessageSink {
 public:
  FileLog() : MessageSink(BatchLog) {}
  std::string text;
  void append(std::string_view t) { text += t; }
  void appendLine(std::string_view t) {
    text += t;
    text += kLineBreak;
  }

 protected:
  // A message made for a message box may have lines of its own (a failed
  // write and the system's reason); in the log a file keeps to its one line,
  // so each line break becomes a blank.
  void deliver(std::string_view t) override {
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') continue;
      text += t[i] == '\r' || t[i] == '\n' ? ' ' : t[i];
    }
  }
};

// Hands every message on to the file's log unchanged and keeps the last one,
// so that a step that skipped itself can tell the host what the log got.
class KeepingLast : public MessageSink {
 public:
  explicit KeepingLast(MessageSink& log) : MessageSink(BatchLog), log_(log) {}
  std::string last;

 protected:
  void deliver(std::string_view t) override {
    last = t;
    log_.report(t);
  }
  void deliverWithReason(std::string_view t, std::string_view reason) override {
    last = t;
    log_.report(t, reason);
  }

 private:
  MessageSink& log_;
};

enum class FileResult { Saved, Failed, Stopped };

// What every worker reads; written only before the workers start.
struct RunShared {
  const BatchChoices& choices;
  const settings::Settings& settings;  // a copy taken when the run starts
  std::vector<HoleEntry> holeTable;
  DateStampStyle dateStyle;
  const std::atomic<bool>& stop;
  // Held for every call into the host but noteFile, so that it never sees
  // two at once; always the last lock taken. The notes go without it: a
  // host that prints them keeps its own lock, and the log is not held up.
  std::mutex hostMutex;
  BatchHost& host;

  void status(std::string_view text) {
    std::lock_guard lock(hostMutex);
    host.showStatus(text);
  }
};

SaveOptions saveOptionsFor(const BatchChoices& c, const settings::Settings& s) {
  SaveOptions o;
  o.optimise = c.optimise;
  o.progressive = c.progressive;
  o.restartPerRow = c.restart;
  o.successive = s.Successive != 0;
  o.keepComment = c.keepComment;
  o.keepExif = c.keepExif;
  o.keepOther = c.keepOther;
  o.keepIcc = c.keepIcc;
  o.resetOrientationSetting = s.ResetExifOrient != 0;
  o.fixedSize = c.fixedSize && c.fixedWidth != 0 && c.fixedHeight != 0;
  o.fixedWidth = c.fixedWidth;
  o.fixedHeight = c.fixedHeight;
  o.marginColour = c.marginColour;
  return o;
}

PixelRect rectOf(const CropBox& b) { return {b.left, b.top, b.left + b.width, b.top + b.height}; }

// The steps of one file after its overwrite question, in the order of a
// one-thread run. A stop request seen after the hole filling, the rotation
// or the date ends the file unsaved.
FileResult processFile(RunShared& run, Document& doc, const std::string& input,
                       const std::string& output, FileLog& log) {
  const BatchChoices& c = run.choices;
  doc.keepThumbnail = run.settings.KeepThumbnail != 0;
  if (!openDocument(doc, input, log)) return FileResult::Failed;
  const auto note = [&](FileNote::Kind kind) {
    FileNote n;
    n.kind = kind;
    n.file = input;
    n.picture = PictureGrid::of(doc.image);
    return n;
  };
  run.status(literal::kProcessing);

  if (c.holeFilling) {
    if (!fillHolesFromTable(doc, run.holeTable, log)) return FileResult::Failed;
    if (run.stop) return FileResult::Stopped;
  }

  int choice = c.orientation;
  bool turnedByExif = false;
  if (c.autoRotate) {
    const int exif = doc.image.exif.orientation;
    if (exif >= 2 && exif <= 8) {
      log.report(msg::kAutoRotate);
      choice = composeWithExif(choice, exif);
      turnedByExif = true;
    }
  }
  ColourFlags colour = ColourFlags::None;
  if (c.invert) colour = colour | ColourFlags::Invert;
  if (c.grey) colour = colour | ColourFlags::Grey;
  if (c.tint && !c.grey) colour = colour | ColourFlags::Tint;
  SaveOptions options = saveOptionsFor(c, run.settings);
  // Asked before the save, which may let the stream and its segments go.
  const bool dropsIcc = dropsIccProfile(doc.image.kept, options.keepOther, options.keepIcc);
  // Told only of a file written: a file that failed has no profile to miss.
  const auto saved = [&](bool ok) {
    if (!ok) return FileResult::Failed;
    if (dropsIcc) run.host.noteFile(note(FileNote::Kind::IccDropped));
    return FileResult::Saved;
  };
  // The file's save is its last step: the stream need not outlive its reading.
  options.releaseStream = true;
  if (choice != 0) {
    FileNote turn = note(FileNote::Kind::Turn);
    turn.choice = choice;
    run.host.noteFile(turn);
  }
  if (!c.crop && !c.cutOff && !c.date && !options.fixedSize) {
    // The turn is the last edit: turned and written in one pass, the same
    // file as a turn in memory and a save. The stop check that follows the
    // turn comes before it here, so a stopped file is still not written.
    if (run.stop) return FileResult::Stopped;
    return saved(rotateColourAndSave(doc, choice, colour, c.tintCb, c.tintCr, output, options, log));
  }
  if (!rotateColour(doc, choice, colour, c.tintCb, c.tintCr, c.orientation != 0 || turnedByExif, log)) {
    return FileResult::Failed;
  }
  if (run.stop) return FileResult::Stopped;

  std::optional<PixelRect> crop;
  const PictureGrid grid = PictureGrid::of(doc.image);
  FileNote cropNote = note(FileNote::Kind::Crop);
  if (c.crop) {
    cropNote.asked = {fieldValue(c.cropLeft), fieldValue(c.cropTop), fieldValue(c.cropWidth),
                      fieldValue(c.cropHeight)};
    const std::optional<CropBox> box =
        placeBatchCrop(grid, cropNote.asked.left, cropNote.asked.top, cropNote.asked.width,
                       cropNote.asked.height, c.blockUnit, log);
    if (!box) {
      log.append(kLineBreak);
      return FileResult::Failed;
    }
    crop = rectOf(*box);
  } else if (c.cutOff) {
    const bool other = c.ratioIndex < 0 || c.ratioIndex >= kOtherRatio;
    const RatioPreset& preset = kRatioPresets[other ? 0 : c.ratioIndex];
    const int rw = other ? fieldValue(c.cropWidth) : preset.width;
    const int rh = other ? fieldValue(c.cropHeight) : preset.height;
    crop = rectOf(ratioRect(grid, rw, rh, true, c.blockUnit));
    cropNote.cutOff = true;
    cropNote.ratioW = rw;
    cropNote.ratioH = rh;
  }
  if (crop) {
    cropNote.crop = *crop;
    run.host.noteFile(cropNote);
  }

  if (c.date) {
    KeepingLast dateLog(log);
    const ImprintResult stamped =
        imprintDate(doc, run.dateStyle, crop ? &*crop : nullptr, dateLog);
    if (stamped == ImprintResult::Failed) return FileResult::Failed;
    if (stamped == ImprintResult::Skipped && !dateLog.last.empty()) {
      FileNote skipped = note(FileNote::Kind::Skipped);
      skipped.text = dateLog.last;
      run.host.noteFile(skipped);
    }
    if (run.stop) return FileResult::Stopped;
  }

  if (crop) {
    options.hasCrop = true;
    options.crop = *crop;
    run.status(stringText(msg::kWriting));
  }
  return saved(saveDocument(doc, output, options, log));
}

// The files of a run, handed out in order, with the answers of the
// overwrite questions, and the log parts published in order.
class Dispatcher {
 public:
  Dispatcher(RunShared& run, const std::vector<std::string>& files, std::atomic<bool>& stop)
      : run_(run), files_(files), stop_(stop), parts_(files.size()) {}

  void work() {
    while (true) {
      std::size_t index = 0;
      bool go = false;
      FileLog log;
      {
        // Questions are asked in file order, one at a time, before the file
        // is started, so that "すべて上書き" and "ｷｬﾝｾﾙ" act on the files after
        // them exactly as in a one-thread run.
        std::lock_guard lock(takeMutex_);
        if (stop_ || cancelAll_ || next_ >= files_.size()) return;
        index = next_++;
        const std::string& name = files_[index];
        log.append(std::to_string(index + 1) + ". " + name + " ");
        go = admit(name, log);
      }
      if (go) {
        const std::string& name = files_[index];
        const std::string input = (fs::path(run_.choices.inputFolder) / name).string();
        const std::string output = outputPathFor(run_.choices.outputFolder, name, run_.choices.suffix);
        // A document of its own for every file: an edit that needed pixels
        // switches its document to display decoding, which the next file
        // must not inherit.
        Document doc;
        doc.displayDecode = false;
        const FileResult result = processFile(run_, doc, input, output, log);
        run_.status("");
        if (result == FileResult::Failed) ++failed_;
        if (result == FileResult::Saved) reachedSave_ = true;
      }
      log.appendLine(" ");
      publish(index, std::move(log.text));
    }
  }

  int taken() const { return static_cast<int>(next_); }
  int failed() const { return failed_; }
  bool cancelled() const { return cancelAll_; }
  bool reachedSave() const { return reachedSave_; }

 private:
  bool admit(const std::string& name, FileLog& log) {
    if (overwriteAll_) return true;
    std::error_code ec;
    const std::string output = outputPathFor(run_.choices.outputFolder, name, run_.choices.suffix);
    if (!fs::exists(output, ec)) return true;
    OverwriteAnswer answer;
    {
      std::lock_guard lock(run_.hostMutex);
      answer = run_.host.askOverwrite(fs::path(output).filename().string());
    }
    switch (answer) {
      case OverwriteAnswer::Yes:
        return true;
      case OverwriteAnswer::All:
        overwriteAll_ = true;
        return true;
      case OverwriteAnswer::Cancel:
        cancelAll_ = true;
        [[fallthrough]];
      case OverwriteAnswer::No:
      default:
        log.appendLine(stringText(msg::kBatchCancelled));
        return false;
    }
  }

  void publish(std::size_t index, std::string text) {
    std::lock_guard lock(logMutex_);
    parts_[index] = std::move(text);
    while (flushed_ < parts_.size() && parts_[flushed_]) {
      {
        std::lock_guard hostLock(run_.hostMutex);
        run_.host.appendLog(*parts_[flushed_]);
      }
      parts_[flushed_].reset();
      ++flushed_;
    }
  }

  RunShared& run_;
  const std::vector<std::string>& files_;
  std::atomic<bool>& stop_;
  std::mutex takeMutex_;
  std::size_t next_ = 0;
  bool overwriteAll_ = false;
  bool cancelAll_ = false;
  std::atomic<int> failed_{0};
  std::atomic<bool> reachedSave_{false};
  std::mutex logMutex_;
  std::vector<std::optional<std::string>> parts_;
  std::size_t flushed_ = 0;
};

// Blanks at both ends, then trailing separators, then blanks again; the
// root folder keeps its separator.
std::string tidyFolder(std::string s) {
  auto trimBlanks = [](std::string& t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    std::size_t first = 0;
    while (first < t.size() && t[first] == ' ') ++first;
    t.erase(0, first);
  };
  trimBlanks(s);
  while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  trimBlanks(s);
  return s;
}

bool sameFolder(const std::string& a, const std::string& b) {
  if (lower(a) == lower(b)) return true;
  // Two spellings of one folder (links, "..") would also write the results
  // among the inputs.
  std::error_code ec;
  return fs::equivalent(fs::path(tidyFolder(a)), fs::path(tidyFolder(b)), ec) && !ec;
}

}  // namespace

std::string outputPathFor(const std::string& folder, const std::string& name,
                          const std::string& suffix) {
  std::string file = name;
  const std::size_t dot = file.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    file.insert(dot, suffix);
  } else {
    file += suffix;
  }
  return (fs::path(folder) / file).string();
}

std::vector<std::string> listInputFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = lower(a), lb = lower(b);
    return la != lb ? la < lb : a < b;
  });
  std::vector<std::string> ordered;
  for (const char* ext : kPatterns) {
    for (const std::string& n : names) {
      const std::size_t dot = n.rfind('.');
      if (dot != std::string::npos && lower(n.substr(dot + 1)) == ext) ordered.push_back(n);
    }
  }
  return ordered;
}

BatchJob::~BatchJob() {
  if (thread_.joinable()) {
    requestStop();
    thread_.join();
  }
}

bool BatchJob::checkBeforeRun(BatchChoices& c, settings::Settings& s, BatchHost& host) {
  if (c.crop) {
    const int fault = batchCropStartFault(fieldValue(c.cropLeft), fieldValue(c.cropTop));
    if (fault >= 0) {
      host.showMessageBox(stringText(msg::kCropStart), fault);
      return false;
    }
  }
  pushCropHistory(c, s);
  std::error_code ec;
  auto absolute = [&ec](const std::string& f) {
    return f.empty() ? f : fs::absolute(fs::path(f), ec).string();
  };
  c.inputFolder = absolute(c.inputFolder);
  c.outputFolder = absolute(c.outputFolder);
  host.clearLog();
  if (c.inputFolder.empty() || c.outputFolder.empty()) {
    host.appendLog(std::string(stringText(msg::kNoFolder)) + std::string(kLineBreak));
    return false;
  }
  if (sameFolder(c.inputFolder, c.outputFolder)) {
    host.appendLog(std::string(stringText(msg::kSameFolder)) + std::string(kLineBreak));
    return false;
  }
  c.inputFolder = tidyFolder(c.inputFolder);
  c.outputFolder = tidyFolder(c.outputFolder);
  if (const int code = prepareOutputFolder(c.outputFolder); code != 0) {
    host.appendLog(stringText(code));
    return false;
  }
  return true;
}

BatchSummary BatchJob::run(const BatchChoices& choices, settings::Settings& settings, BatchHost& host,
                           int jobs) {
  stop_ = false;
  return runImpl(choices, settings, host, jobs);
}

BatchSummary BatchJob::runImpl(const BatchChoices& choices, settings::Settings& settings,
                               BatchHost& host, int jobs) {
  running_ = true;
  last_ = BatchSummary{};
  const std::vector<std::string> files = listInputFiles(choices.inputFolder);
  const settings::Settings snapshot = settings;
  RunShared shared{choices, snapshot, {}, dateStampStyle(snapshot), stop_, {}, host};
  if (choices.holeFilling) shared.holeTable = readBatchHoleList(choices.holeListPath);

  Dispatcher dispatcher(shared, files, stop_);
  int workers = jobs > 0 ? jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  workers = std::max(1, std::min(workers, static_cast<int>(files.size())));
  std::vector<std::thread> threads;
  for (int i = 1; i < workers; ++i) threads.emplace_back([&dispatcher] { dispatcher.work(); });
  dispatcher.work();
  for (std::thread& t : threads) t.join();

  BatchSummary summary;
  summary.files = dispatcher.taken();
  summary.failed = dispatcher.failed();
  summary.stopped = stop_;
  summary.cancelled = dispatcher.cancelled();
  const int closing = summary.stopped ? msg::kBatchStopped
                      : summary.files != 0 ? msg::kBatchFinished
                                           : msg::kNoJpegFiles;
  host.appendLog(std::string(stringText(closing)) + std::string(kLineBreak));

  // The save options of the run become the interactive ones, as they were
  // copied there for every file saved.
  if (dispatcher.reachedSave()) {
    const SaveOptions o = saveOptionsFor(choices, snapshot);
    settings.Progress = o.progressive;
    settings.Optimize = o.optimise;
    settings.LineRST = o.restartPerRow;
    settings.Comment = o.keepComment;
    settings.Exif = o.keepExif;
    settings.EtcMark = o.keepOther;
    settings.FixSize = o.fixedSize;
    if (o.fixedSize) {
      settings.FixedWidth = o.fixedWidth;
      settings.FixedHeight = o.fixedHeight;
      settings.MgnColor = o.marginColour;
    }
  }
  stop_ = false;
  running_ = false;
  last_ = summary;
  return summary;
}

bool BatchJob::start(const BatchChoices& choices, settings::Settings& settings, BatchHost& host,
                     int jobs) {
  if (running_) return false;
  if (thread_.joinable()) thread_.join();
  running_ = true;
  stop_ = false;
  thread_ = std::thread(
      [this, choices, &settings, &host, jobs] { runImpl(choices, settings, host, jobs); });
  return true;
}

BatchSummary BatchJob::wait() {
  if (thread_.joinable()) thread_.join();
  return last_;
}

}  // namespace fnw::batch
