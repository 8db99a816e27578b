// fennaway-cli batch: the batch job over a folder, with the log on stdout as
// the batch dialog's log box shows it.
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "batch/batch_choices.h"
#include "batch/batch_job.h"
#include "cli_support.h"
#include "date_flags.h"
#include "commands.h"
#include "edit_notes.h"
#include "edit_paste_crop.h"
#include "ops/cbcr_colour.h"
#include "save_flags.h"
#include "settings/settings_store.h"

namespace fnw::cli {

namespace {

using batch::BatchChoices;

constexpr const char* kUsageText =
    "INDIR OUTDIR [--rotate 90|180|270 | --mirror h|v | --transpose | --transverse] "
    "[--auto-rotate] [--invert] [--grey | --tint CB,CR] [--crop L,T,W,H | --cutoff W:H "
    "[--auto-portrait]] [--block-unit] [--fixed WxH [--margin RRGGBB]] [--date] [--holes LIST] "
    "[save flags] [date style flags] "
    "[--suffix S] [--jobs N] [--overwrite] [--ini PATH]";

int usageError(const std::string& why) {
  std::cerr << "fennaway-cli batch: " << why << "\n";
  return cli::usageError("batch", kUsageText);
}

struct UsageProblem {
  std::string why;
};

int number(const std::string& text, const char* flag) {
  try {
    std::size_t used = 0;
    const int v = std::stoi(text, &used);
    if (used == text.size()) return v;
  } catch (...) {
  }
  throw UsageProblem{std::string(flag) + " takes a number, not '" + text + "'"};
}

// Prints the log as the box shows it and answers the overwrite question as
// --overwrite says: "すべて上書き", else "いいえ" (and counts it). The batch
// does not ask at a terminal: one question per file would stop a long run.
class CliHost : public batch::BatchHost {
 public:
  explicit CliHost(bool overwrite) : overwrite_(overwrite) {}
  batch::OverwriteAnswer askOverwrite(const std::string&) override {
    if (overwrite_) return batch::OverwriteAnswer::All;
    ++skipped;
    return batch::OverwriteAnswer::No;
  }
  // Files left alone because their output existed, counted for the summary
  // at the end: the log says it per file, but a long log hides it.
  int skipped = 0;
  void appendLog(std::string_view text) override {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      out += text[i];
    }
    std::cout << out << std::flush;
  }
  void clearLog() override {}
  // The box's texts gain their English explanation on stderr; the log on
  // stdout stays word for word the window's.
  void showMessageBox(std::string_view text, int) override {
    std::cerr << formatMessage({}, text) << "\n";
  }
  // What edit would say of the same file, in edit's words: the log on
  // stdout must stay the window's, so these go to stderr. Workers call at
  // once; the lock keeps each line whole.
  void noteFile(const batch::FileNote& note) override {
    StderrSink sink;
    sink.setFile(note.file);
    std::lock_guard lock(stderrMutex_);
    switch (note.kind) {
      case batch::FileNote::Kind::Turn:
        tellTurnTrim(note.picture, note.choice, sink);
        break;
      case batch::FileNote::Kind::Crop: {
        PasteCropPlan plan;
        plan.crop = !note.cutOff;
        plan.left = note.asked.left;
        plan.top = note.asked.top;
        plan.width = note.asked.width;
        plan.height = note.asked.height;
        plan.cutoff = note.cutOff;
        plan.ratioW = note.ratioW;
        plan.ratioH = note.ratioH;
        SaveOptions save;
        save.hasCrop = true;
        save.crop = note.crop;
        tellCropOutcome(note.picture, plan, save, sink);
        break;
      }
      case batch::FileNote::Kind::Skipped:
        sink.report(note.text);
        break;
      case batch::FileNote::Kind::IccDropped:
        sink.report(kIccDroppedNote);
        break;
    }
  }

 private:
  bool overwrite_;
  std::mutex stderrMutex_;
};

struct BatchArgs {
  std::vector<std::string> folders;
  BatchChoices ops;          // operation and save choices from the flags
  bool anyOperation = false;
  SaveRequest save;          // the save flags, parsed as edit parses them
  bool anySave = false;
  std::optional<std::string> suffix;
  int jobs = 0;
  bool overwrite = false;
  std::string ini;
  DateFlags dateFlags;  // the date style, over the settings file's
  PasteCropPlan pasteCrop;  // the crop, cut-off and fixed-size flags, read as edit reads them
};

void setOrientation(BatchArgs& a, int choice) {
  if (a.ops.orientation != 0 && a.ops.orientation != choice) {
    throw UsageProblem{"only one of --rotate, --mirror, --transpose and --transverse"};
  }
  a.ops.orientation = choice;
  a.anyOperation = true;
}

void parse(const Args& args, BatchArgs& a) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& f = args[i];
    std::string error;
    const FlagResult saveFlag = parseSaveFlag(args, i, a.save, error);
    if (saveFlag == FlagResult::Error) throw UsageProblem{error};
    if (saveFlag == FlagResult::Taken) {
      a.anySave = true;
      continue;
    }
    if (parseDateFlag(args, i, a.dateFlags, error) != FlagResult::NotMine) {
      if (!error.empty()) throw UsageProblem{error};
      continue;
    }
    if (parsePasteCropFlag(args, i, a.pasteCrop)) {
      a.anyOperation = true;
      continue;
    }
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageProblem{f + " needs a value"};
      return args[++i];
    };
    if (f == "--rotate") {
      const std::string& v = value();
      if (v == "90") setOrientation(a, 1);
      else if (v == "180") setOrientation(a, 2);
      else if (v == "270") setOrientation(a, 3);
      else throw UsageProblem{"--rotate takes 90, 180 or 270"};
    } else if (f == "--mirror") {
      const std::string& v = value();
      if (v == "h") setOrientation(a, 4);
      else if (v == "v") setOrientation(a, 6);
      else throw UsageProblem{"--mirror takes h or v"};
    } else if (f == "--transpose") {
      setOrientation(a, 7);
    } else if (f == "--transverse") {
      setOrientation(a, 5);
    } else if (f == "--auto-rotate") {
      a.ops.autoRotate = a.anyOperation = true;
    } else if (f == "--invert") {
      a.ops.invert = a.anyOperation = true;
    } else if (f == "--grey") {
      a.ops.grey = a.anyOperation = true;
    } else if (f == "--tint") {
      std::string pair = value();
      if (const auto comma = pair.find(','); comma != std::string::npos) pair[comma] = ' ';
      const std::optional<CbCr> c = parseColourText(pair);
      if (!c) throw UsageProblem{"--tint takes CB,CR, each -128..127"};
      a.ops.tint = a.anyOperation = true;
      a.ops.tintCb = c->cb;
      a.ops.tintCr = c->cr;
    } else if (f == "--date") {
      a.ops.date = a.anyOperation = true;
    } else if (f == "--holes") {
      a.ops.holeListPath = value();
      a.ops.holeFilling = a.anyOperation = true;
    } else if (f == "--suffix") {
      a.suffix = value();
    } else if (f == "--jobs") {
      a.jobs = number(value(), "--jobs");
      if (a.jobs < 1) throw UsageProblem{"--jobs takes 1 or more"};
    } else if (f == "--overwrite") {
      a.overwrite = true;
    } else if (f == "--ini") {
      a.ini = value();
    } else if (f.size() > 1 && f[0] == '-') {
      throw UsageProblem{"unknown option " + f};
    } else {
      a.folders.push_back(f);
    }
  }
  if (a.folders.size() != 2) throw UsageProblem{"needs an input and an output folder"};
  if (a.ops.grey && a.ops.tint) throw UsageProblem{"--grey and --tint exclude each other"};
  checkPasteCropPlan(a.pasteCrop);
  const PasteCropPlan& p = a.pasteCrop;
  if (p.pasteAsked()) throw UsageProblem{"the batch has no paste"};
  // The crop fields of the batch dialog; the batch places the crop inside
  // each picture and turns the cut-off ratio for portrait pictures.
  if (p.crop) {
    a.ops.crop = true;
    a.ops.cropLeft = std::to_string(p.left);
    a.ops.cropTop = std::to_string(p.top);
    a.ops.cropWidth = std::to_string(p.width);
    a.ops.cropHeight = std::to_string(p.height);
  } else if (p.cutoff) {
    a.ops.cutOff = true;
    a.ops.ratioIndex = batch::kOtherRatio;
    a.ops.cropWidth = std::to_string(p.ratioW);
    a.ops.cropHeight = std::to_string(p.ratioH);
  }
  a.ops.blockUnit = p.blockUnit;
  if (p.fixed) {
    a.ops.fixedSize = true;
    a.ops.fixedWidth = p.fixedWidth;
    a.ops.fixedHeight = p.fixedHeight;
    a.ops.marginColour = p.margin;
  }
}

int runBatch(const Args& args) {
  BatchArgs a;
  try {
    parse(args, a);
  } catch (const UsageProblem& p) {
    return usageError(p.why);
  } catch (const PasteCropUsage& p) {
    return usageError(p.what());
  } catch (const std::exception&) {
    return usageError("a value could not be read");
  }

  // A missing input folder is the caller's mistake, found before anything
  // (the output folder included) is made.
  std::error_code ec;
  if (!std::filesystem::is_directory(a.folders[0], ec)) {
    std::cerr << "fennaway-cli batch: the input folder " << a.folders[0] << " does not exist\n";
    return kFailed;
  }
  settings::Settings settings;
  std::string problem;
  const RunSettings read = loadRunSettings(settings, a.ini, problem);
  if (read != RunSettings::Read) {
    StderrSink sink;
    sink.setFile(a.ini.empty() ? settings::defaultIniPath() : a.ini);
    sink.report(problem);
  }
  if (read == RunSettings::Unreadable) return kFailed;
  applyDateFlags(a.dateFlags, settings);
  BatchChoices choices = batch::choicesFromSettings(settings);
  if (a.anyOperation || a.anySave) {
    // The flags say the whole recipe; the stored one is not mixed in.
    BatchChoices recipe = a.ops;
    recipe.progressive = a.save.progressive;
    recipe.optimise = a.save.optimise;
    recipe.restart = a.save.restartPerRow;
    recipe.keepExif = a.save.keepExif;
    recipe.keepComment = a.save.keepComment;
    recipe.keepOther = a.save.keepOther;
    recipe.keepIcc = a.save.keepIcc;
    if (!a.ops.cutOff && !a.ops.crop) recipe.ratioIndex = 0;
    choices = recipe;
    settings.Successive = a.save.successive ? 1 : 0;
    settings.ResetExifOrient = a.save.resetOrientation ? 1 : 0;
    settings.KeepThumbnail = a.save.keepThumbnail ? 1 : 0;
  }
  choices.fromThumbnailList = false;
  choices.inputFolder = a.folders[0];
  choices.outputFolder = a.folders[1];
  if (a.suffix) choices.suffix = *a.suffix;

  CliHost host(a.overwrite);
  if (!batch::BatchJob::checkBeforeRun(choices, settings, host)) {
    std::cout << "\n";
    return kFailed;
  }
  batch::BatchJob job;
  const batch::BatchSummary summary = job.run(choices, settings, host, a.jobs);
  if (host.skipped > 0) {
    std::cerr << "fennaway-cli batch: skipped " << host.skipped
              << (host.skipped == 1 ? " file whose output exists" : " files whose output exists")
              << "; use --overwrite to replace them\n";
  }
  return summary.failed == 0 ? kOk : kFailed;
}

const bool registered = registerCommand({"batch", kUsageText, &runBatch});

}  // namespace

}  // namespace fnw::cli
