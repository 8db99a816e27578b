/*
 * Reads the edit flags into an EditPlan and, once the picture is open, settles the parts that
 * depend on it. Each argument is tried against the kFlags table, then the paste/crop flags, then
 * the date flags. A table entry's lambda writes its field or throws UsageProblem, and
 * parseEditPlan turns that, like PasteCropUsage, into a returned message. After the open,
 * settleCoding fills in the save coding, chosenPicture the dialog picture, and dateStyleOf the
 * date style.
 */
#include "edit_plan.h"

#include <cstdlib>
#include <iostream>
#include <optional>

#include "ops/cbcr_colour.h"
#include "ops/orientation.h"
#include "platform/program_path.h"
#include "res/string_table.h"
#include "settings/settings_store.h"
#include "save_flags.h"

namespace fnw::cli {

namespace {

// A usage problem found while reading the arguments.
struct UsageProblem {
  std::string why;
};

// The whole text must be a decimal number within ±1000000; value is left untouched on failure.
bool parseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < -1000000 || v > 1000000) return false;
  value = static_cast<int>(v);
  return true;
}

void setOrientation(EditPlan& plan, int choice) {
  // Naming the same picture twice is allowed. Only a different second choice fails, so --rotate 90
  // --transpose is refused.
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
  if (!parseKeepList(list, save.keepExif, save.keepComment, save.keepOther, save.keepIcc, error)) {
    throw UsageProblem{error};
  }
}

// Works like setOrientation: repeating a flag passes, but giving its opposite afterwards fails. So
// the optional ends up either unset or holding the one value given.
void setCoding(std::optional<bool>& field, bool value, const char* on, const char* off) {
  if (field && *field != value) {
    throw UsageProblem{std::string("only one of ") + on + " and " + off};
  }
  field = value;
}

struct Flag {
  const char* name;
  bool takesValue;
  void (*apply)(EditPlan& plan, const std::string& value);
};

// A lambda receives the value only when takesValue is set and an empty string otherwise. Bad
// values throw UsageProblem.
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
       // The first comma becomes a space before parseColourText reads the pair, so "-20,15"
       // reaches it as "-20 15".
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
    // Save options. Each coding flag has its opposite, since without either the
    // source's own coding is kept.
    {"--progressive", false, [](EditPlan& p, const std::string&) { setCoding(p.progressive, true, "--progressive", "--baseline"); }},
    {"--baseline", false, [](EditPlan& p, const std::string&) { setCoding(p.progressive, false, "--progressive", "--baseline"); }},
    {"--optimize", false, [](EditPlan& p, const std::string&) { setCoding(p.optimise, true, "--optimize", "--standard-tables"); }},
    {"--standard-tables", false, [](EditPlan& p, const std::string&) { setCoding(p.optimise, false, "--optimize", "--standard-tables"); }},
    {"--restart", false, [](EditPlan& p, const std::string&) { setCoding(p.restart, true, "--restart", "--no-restart"); }},
    {"--no-restart", false, [](EditPlan& p, const std::string&) { setCoding(p.restart, false, "--restart", "--no-restart"); }},
    {"--overwrite", false, [](EditPlan& p, const std::string&) { p.overwrite = true; }},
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

void parseArgs(const Args& args, EditPlan& plan, const char* filesWanted) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const Flag* flag = nullptr;
    // A linear scan over the table; since the names are distinct, at most one entry matches.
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
    } else if (std::string error; parseDateFlag(args, i, plan.dateFlags, error) != FlagResult::NotMine) {
      if (!error.empty()) throw UsageProblem{error};
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageProblem{"unknown option " + a};
    } else {
      plan.files.push_back(a);
    }
  }
  // The file count and the combination rules are checked only after every argument is read,
  // because the flags may appear in any order.
  if (plan.files.size() != 2) throw UsageProblem{filesWanted};
  if (hasFlag(plan.colour, ColourFlags::Grey) && hasFlag(plan.colour, ColourFlags::Tint)) {
    throw UsageProblem{"--grey and --tint exclude each other"};
  }
  checkPasteCropPlan(plan.pasteCrop);
}

}  // namespace


// When there is a usage problem, plan keeps whatever was read before it.
std::string parseEditPlan(const Args& args, EditPlan& plan, const char* filesWanted) {
  try {
    parseArgs(args, plan, filesWanted);
  } catch (const UsageProblem& p) {
    return p.why;
  } catch (const PasteCropUsage& p) {
    return p.what();
  }
  return {};
}

bool dateStyleOf(const EditPlan& plan, MessageSink& sink, DateStampStyle& style) {
  settings::Settings record;
  std::string problem;
  // Defaults is reported with its problem, and the run goes on with default settings; only
  // Unreadable stops it. The flags are written over the record before the style is derived, so
  // they override the file.
  const RunSettings read = loadRunSettings(record, plan.iniPath, problem);
  if (read != RunSettings::Read) sink.report(problem);
  if (read == RunSettings::Unreadable) return false;
  applyDateFlags(plan.dateFlags, record);
  style = dateStampStyle(record);
  return true;
}

void settleCoding(EditPlan& plan, const OpenImage& image) {
  // An unset flag takes the source's trait: with neither --progressive nor --baseline, a
  // progressive source is saved progressive.
  plan.save.progressive = plan.progressive.value_or(image.saveDefaults.progressive);
  plan.save.optimise = plan.optimise.value_or(image.saveDefaults.optimise);
  plan.save.restartPerRow = plan.restart.value_or(image.saveDefaults.restart);
}

int chosenPicture(const Document& doc, const EditPlan& plan) {
  // -1 (no orientation flag given) becomes picture 0.
  int choice = plan.orientation < 0 ? 0 : plan.orientation;
  if (plan.autoRotate) {
    const int exif = doc.image.exif.orientation;
    // Exif orientation 1, or any value outside 2..8, leaves the named choice unchanged and prints
    // nothing. Otherwise the named picture is composed with the Exif orientation.
    if (exif >= 2 && exif <= 8) {
      choice = composeWithExif(choice, exif);
      std::cout << stringText(msg::kAutoRotate) << "\n";
    }
  }
  return choice;
}

}  // namespace fnw::cli
