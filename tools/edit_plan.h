// The edit flags of fennaway-cli, read into one plan: `edit` runs the plan on
// a picture and saves it, `verify` runs its coefficient part on the original
// to check a file saved with the same flags. One reader, so that both take
// exactly the same words.
#pragma once

#include <string>
#include <vector>

#include <optional>

#include "codec/save_request.h"
#include "commands.h"
#include "date_flags.h"
#include "edit_paste_crop.h"
#include "ops/colour_ops.h"
#include "ops/date_stamp.h"
#include "ops/document.h"

namespace fnw::cli {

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
  // The coding flags as given: unset keeps the source's own coding (as the
  // save dialog starts from the file's properties), so that a plain turn of a
  // progressive, optimised photo is not written back as a larger baseline
  // file. --progressive/--baseline, --optimize/--standard-tables and
  // --restart/--no-restart set them.
  std::optional<bool> progressive;
  std::optional<bool> optimise;
  std::optional<bool> restart;
  // Replace an existing output without asking.
  bool overwrite = false;

  // Pixel edits, as the batch runs them: hole filling from a list file
  // first, the date imprint last (its reference area is the crop, if any).
  std::string holeList;
  bool date = false;
  std::string iniPath;  // date settings; the default settings file when empty
  DateFlags dateFlags;   // the date style flags, over the settings file's

  // Paste (an in-memory edit), crop or cut-off and fixed size (the save
  // pass): see edit_paste_crop.h.
  PasteCropPlan pasteCrop;
};

// The flags' usage text, without the file names.
inline constexpr const char* kEditFlagsUsage =
    "[--rotate 90|180|270 | --mirror h|v | --transpose | --transverse] [--auto-rotate] "
    "[--invert] [--grey | --tint CB,CR] [--brightness N] "
    "[--progressive|--baseline] [--optimize|--standard-tables] [--restart|--no-restart] "
    "[--no-successive] [--keep LIST] [--overwrite] "
    "[--reset-orientation] [--keep-thumbnail] [--holes LIST.aul] [--date [--ini PATH] "
    "[--date-size N] [--date-corner tl|tr|bl|br] [--date-offset X,Y] [--date-percent on|off] "
    "[--date-colour RRGGBB] [--date-frame none|black|white] [--date-tall] [--date-bold]] "
    "[--paste IMAGE.bmp@X,Y [--transparent RRGGBB]] "
    "[--crop L,T,W,H | --cutoff W:H [--auto-portrait]] [--block-unit] "
    "[--fixed WxH [--margin RRGGBB]]";

// Reads `args`: the flags into `plan`, the other words into plan.files, which
// must come to two (`filesWanted` says so otherwise). Returns the usage
// problem, empty when there is none.
std::string parseEditPlan(const Args& args, EditPlan& plan, const char* filesWanted);

// The date stamp's style from the settings file --ini names (the default
// one without it) with the date flags over it. False when the file named
// with --ini cannot be read (said to `sink`).
bool dateStyleOf(const EditPlan& plan, MessageSink& sink, DateStampStyle& style);

// Settles the coding of the saved file: what the flags said, else what the
// source `image` was (its traits, recorded by the open).
void settleCoding(EditPlan& plan, const OpenImage& image);

// The picture (0..7) the rotate/colour pass is to use: the one named,
// composed with the Exif orientation when --auto-rotate asks (and saying so
// on stdout).
int chosenPicture(const Document& doc, const EditPlan& plan);

}  // namespace fnw::cli
