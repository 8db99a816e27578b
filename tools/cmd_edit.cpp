// fennaway-cli edit IN OUT: the edits of the shell's commands, run as
// in-memory passes on the document in a fixed order, then one save pass with
// the save dialog's options.
//
// Adding an edit: give it a field in EditPlan, a row in kFlags that fills the
// field, and a stage in runStages at its place in the order.
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"
#include "codec/save_request.h"
#include "commands.h"
#include "save_flags.h"
#include "edit_paste_crop.h"
#include "ops/cbcr_colour.h"
#include "ops/colour_ops.h"
#include "ops/document.h"
#include "ops/orientation.h"
#include "ops/date_imprint.h"
#include "ops/hole_fill.h"
#include "ops/hole_list.h"
#include "platform/program_path.h"
#include "settings/settings_store.h"
#include "res/string_table.h"

namespace fnw::cli {

namespace {

// Everything the command line asks for.
struct EditPlan {
  std::vector<std::string> files;
  // One picture of the rotate/colour dialog (0..7), -1 when none was named.
  int orientation = -1;
  bool autoRotate = false;
  bool keepThumbnail = false;  // the Exif thumbnail stays as it was
  ColourFlags colour = ColourFlags::None;  // invert, grey, tint
  int tintCb = 0;
  int tintCr = 0;
  bool brightness = false;
  int brightnessLevels = 0;
  SaveOptions save;

  // Pixel edits, as the batch runs them: hole filling from a list file
  // first, the date imprint last (its reference area is the crop, if any).
  std::string holeList;
  bool date = false;
  std::string iniPath;  // date settings; the default settings file when empty

  // Paste (an in-memory edit), crop or cut-off and fixed size (the save
  // pass): see edit_paste_crop.h.
  PasteCropPlan pasteCrop;
};

// A usage problem found while reading the arguments.
struct UsageProblem {
  std::string why;
};

bool parseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < -1000000 || v > 1000000) return false;
  value = static_cast<int>(v);
  return true;
}

void setOrientation(EditPlan& plan, int choice) {
  if (plan.orientation >= 0 && plan.orientation != choice) {
    throw UsageProblem{"only one of --rotate, --mirror, --transpose and --transverse"};
  }
  plan.orientation = choice;
}

void addColour(EditPlan& plan, ColourFlags flag) { plan.colour = plan.colour | flag; }

// LIST: a comma-separated subset of exif, comment, other; an empty list keeps
// nothing.
void parseKeep(const std::string& list, SaveOptions& save) {
  std::string error;
  if (!parseKeepList(list, save.keepExif, save.keepComment, save.keepOther, error)) {
    throw UsageProblem{error};
  }
}

struct Flag {
  const char* name;
  bool takesValue;
  void (*apply)(EditPlan& plan, const std::string& value);
};

const Flag kFlags[] = {
    // Orientation: the dialog's pictures 1, 2, 3 (turns), 4 and 6 (mirrors),
    // 7 (transpose) and 5 (transverse).
    {"--rotate", true,
     [](EditPlan& p, const std::string& v) {
       if (v == "90") setOrientation(p, 1);
       else if (v == "180") setOrientation(p, 2);
       else if (v == "270") setOrientation(p, 3);
       else throw UsageProblem{"--rotate takes 90, 180 or 270"};
     }},
    {"--mirror", true,
     [](EditPlan& p, const std::string& v) {
       if (v == "h") setOrientation(p, 4);
       else if (v == "v") setOrientation(p, 6);
       else throw UsageProblem{"--mirror takes h or v"};
     }},
    {"--transpose", false, [](EditPlan& p, const std::string&) { setOrientation(p, 7); }},
    {"--transverse", false, [](EditPlan& p, const std::string&) { setOrientation(p, 5); }},
    {"--auto-rotate", false, [](EditPlan& p, const std::string&) { p.autoRotate = true; }},
    // Colour, as the dialog's boxes.
    {"--invert", false, [](EditPlan& p, const std::string&) { addColour(p, ColourFlags::Invert); }},
    {"--grey", false, [](EditPlan& p, const std::string&) { addColour(p, ColourFlags::Grey); }},
    {"--tint", true,
     [](EditPlan& p, const std::string& v) {
       std::string pair = v;
       const std::size_t comma = pair.find(',');
       if (comma != std::string::npos) pair[comma] = ' ';
       const std::optional<CbCr> c = parseColourText(pair);
       if (!c) throw UsageProblem{"--tint takes CB,CR, each -128..127"};
       addColour(p, ColourFlags::Tint);
       p.tintCb = c->cb;
       p.tintCr = c->cr;
     }},
    {"--brightness", true,
     [](EditPlan& p, const std::string& v) {
       if (!parseInt(v, p.brightnessLevels)) throw UsageProblem{"--brightness takes a number"};
       p.brightness = true;
     }},
    // Save options.
    {"--progressive", false, [](EditPlan& p, const std::string&) { p.save.progressive = true; }},
    {"--optimize", false, [](EditPlan& p, const std::string&) { p.save.optimise = true; }},
    {"--restart", false, [](EditPlan& p, const std::string&) { p.save.restartPerRow = true; }},
    {"--no-successive", false, [](EditPlan& p, const std::string&) { p.save.successive = false; }},
    {"--keep", true, [](EditPlan& p, const std::string& v) { parseKeep(v, p.save); }},
    {"--keep-thumbnail", false, [](EditPlan& p, const std::string&) { p.keepThumbnail = true; }},
    {"--reset-orientation", false,
     [](EditPlan& p, const std::string&) { p.save.resetOrientationSetting = true; }},
    // Pixel edits: hole filling and the date imprint.
    {"--holes", true, [](EditPlan& p, const std::string& v) { p.holeList = v; }},
    {"--date", false, [](EditPlan& p, const std::string&) { p.date = true; }},
    {"--ini", true, [](EditPlan& p, const std::string& v) { p.iniPath = v; }},
};

constexpr const char* kUsageText =
    "IN OUT [--rotate 90|180|270 | --mirror h|v | --transpose | --transverse] [--auto-rotate] "
    "[--invert] [--grey | --tint CB,CR] [--brightness N] "
    "[--progressive] [--optimize] [--restart] [--no-successive] [--keep LIST] "
    "[--reset-orientation] [--keep-thumbnail] [--holes LIST.aul] [--date [--ini PATH]] "
    "[--paste IMAGE.bmp@X,Y [--transparent RRGGBB]] "
    "[--crop L,T,W,H | --cutoff W:H [--auto-portrait]] [--block-unit] "
    "[--fixed WxH [--margin RRGGBB]]";

int usageError(const std::string& why) {
  std::cerr << "fennaway-cli edit: " << why << "\n";
  return cli::usageError("edit", kUsageText);
}

void parseArgs(const Args& args, EditPlan& plan) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const Flag* flag = nullptr;
    for (const Flag& f : kFlags) {
      if (a == f.name) flag = &f;
    }
    if (flag != nullptr) {
      if (flag->takesValue && i + 1 >= args.size()) {
        throw UsageProblem{std::string(flag->name) + " needs a value"};
      }
      flag->apply(plan, flag->takesValue ? args[++i] : std::string());
    } else if (parsePasteCropFlag(args, i, plan.pasteCrop)) {
      // taken
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageProblem{"unknown option " + a};
    } else {
      plan.files.push_back(a);
    }
  }
  if (plan.files.size() != 2) throw UsageProblem{"needs an input and an output file"};
  if (hasFlag(plan.colour, ColourFlags::Grey) && hasFlag(plan.colour, ColourFlags::Tint)) {
    throw UsageProblem{"--grey and --tint exclude each other"};
  }
  checkPasteCropPlan(plan.pasteCrop);
}

// The stages, in the order the edits are applied. Each returns an exit
// status, kOk to go on.

// One rotate/colour pass: the orientation (composed with the Exif one when
// asked) and the colour boxes together, as the dialog runs them.
int chosenPicture(const Document& doc, const EditPlan& plan) {
  int choice = plan.orientation < 0 ? 0 : plan.orientation;
  if (plan.autoRotate) {
    const int exif = doc.image.exif.orientation;
    if (exif >= 2 && exif <= 8) {
      choice = composeWithExif(choice, exif);
      std::cout << stringText(msg::kAutoRotate) << "\n";
    }
  }
  return choice;
}

int rotateColourStage(Document& doc, EditPlan& plan, MessageSink& sink) {
  return rotateColour(doc, chosenPicture(doc, plan), plan.colour, plan.tintCb, plan.tintCr,
                      plan.save.resetOrientationSetting, sink)
             ? kOk
             : kFailed;
}

// Begin, then one shift; the slider's range bounds the shift because the
// 16-bit DC arithmetic does not clip.
int brightnessStage(Document& doc, EditPlan& plan, MessageSink& sink) {
  if (!plan.brightness) return kOk;
  if (!brightnessOffered(doc.image.colourType)) {
    std::cerr << "fennaway-cli edit: --brightness needs a YCbCr or greyscale picture\n";
    return kFailed;
  }
  const BrightnessRange range = brightnessRange(doc);
  if (!range.contains(plan.brightnessLevels)) {
    return usageError("--brightness for this picture lies in " + std::to_string(range.minimum) +
                      ".." + std::to_string(range.maximum));
  }
  if (!brightnessBegin(doc, sink)) return kFailed;
  return brightnessShift(doc, plan.brightnessLevels, sink) ? kOk : kFailed;
}

// ---- Pixel edits: hole filling and the date imprint ----

// The list is read as the batch reads it: a missing file or a wrong header
// gives no holes, and squares that leave this picture are skipped.
int holesStage(Document& doc, EditPlan& plan, MessageSink& sink) {
  if (plan.holeList.empty()) return kOk;
  return fillHolesFromTable(doc, readBatchHoleList(plan.holeList), sink) ? kOk : kFailed;
}

// The Exif date with the date settings of the INI file. A picture without a
// date (275) or of another colour type (271) is saved without a stamp, as in
// the batch. Runs after every stage that decides the crop.
int dateStage(Document& doc, EditPlan& plan, MessageSink& sink) {
  if (!plan.date) return kOk;
  settings::Settings record;
  std::string problem;
  if (!settings::LoadSettings(record, plan.iniPath.empty() ? settings::defaultIniPath() : plan.iniPath,
                              platform::currentFolder(), &problem)) {
    sink.report(problem);
  }
  const PixelRect* crop = plan.save.hasCrop ? &plan.save.crop : nullptr;
  return imprintDate(doc, dateStampStyle(record), crop, sink) == ImprintResult::Failed ? kFailed
                                                                                       : kOk;
}

// ---- end of the pixel edits ----

// ---- Paste, crop, cut-off and fixed size ----

int pasteStage(Document& doc, EditPlan& plan, MessageSink& sink) {
  return runPasteStage(doc, plan.pasteCrop, plan.save.resetOrientationSetting, sink);
}

// The rectangle is worked out on the picture as the edits before it left it;
// the save pass crops (and reports a moved start with message 282).
int cropStage(Document& doc, EditPlan& plan, MessageSink&) {
  applyCropToSave(doc, plan.pasteCrop, plan.save);
  return kOk;
}

// ---- end of paste, crop, cut-off and fixed size ----

// Each stage in its order, with whether the command line asked for it.
struct Stage {
  int (*run)(Document&, EditPlan&, MessageSink&);
  bool (*asked)(const EditPlan&);
};

const Stage kStages[] = {
    {&holesStage, [](const EditPlan& p) { return !p.holeList.empty(); }},
    {&rotateColourStage,
     [](const EditPlan& p) {
       return p.orientation >= 0 || p.autoRotate || p.colour != ColourFlags::None;
     }},
    {&brightnessStage, [](const EditPlan& p) { return p.brightness; }},
    {&pasteStage, [](const EditPlan& p) { return p.pasteCrop.pasteAsked(); }},
    {&cropStage, [](const EditPlan& p) { return p.pasteCrop.cropAsked(); }},
    {&dateStage, [](const EditPlan& p) { return p.date; }},
};

int runStages(Document& doc, EditPlan& plan, MessageSink& sink) {
  const Stage* last = nullptr;
  for (const Stage& stage : kStages) {
    if (stage.asked(plan)) last = &stage;
  }
  for (const Stage& stage : kStages) {
    if (!stage.asked(plan)) continue;
    // A rotate/colour pass that is the last edit writes the file itself: one
    // pass instead of an in-memory pass and a save pass, same file.
    if (&stage == last && stage.run == &rotateColourStage) {
      return rotateColourAndSave(doc, chosenPicture(doc, plan), plan.colour, plan.tintCb,
                                 plan.tintCr, plan.files[1], plan.save, sink)
                 ? kOk
                 : kFailed;
    }
    if (int status = stage.run(doc, plan, sink); status != kOk) return status;
  }
  return saveDocument(doc, plan.files[1], plan.save, sink) ? kOk : kFailed;
}

int runEdit(const Args& args) {
  EditPlan plan;
  try {
    parseArgs(args, plan);
  } catch (const UsageProblem& p) {
    return usageError(p.why);
  } catch (const PasteCropUsage& p) {
    return usageError(p.what());
  }
  StderrSink sink;
  Document doc;
  doc.displayDecode = false;  // nothing is shown: passes take their facts from the stream
  doc.keepThumbnail = plan.keepThumbnail;
  if (!openDocument(doc, plan.files[0], sink)) return kFailed;
  // Saving is the last step: the stream need not outlive the save's reading.
  plan.save.releaseStream = true;
  return runStages(doc, plan, sink);
}

const bool registered = registerCommand({"edit", kUsageText, &runEdit});

}  // namespace

}  // namespace fnw::cli
