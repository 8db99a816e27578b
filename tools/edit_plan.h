// The edit flags of fennaway-cli, read into one plan: `edit` runs the plan on
// a picture and saves it, `verify` runs its coefficient part on the original
// to check a file saved with the same flags. One reader, so that both take
// exactly the same words.
#pragma once

#include <string>
#include <vector>

#include "codec/save_request.h"
#include "commands.h"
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

  // Pixel edits, as the batch runs them: hole filling from a list file
  // first, the date imprint last (its reference area is the crop, if any).
  std::string holeList;
  bool date = false;
  std::string iniPath;  // date settings; the default settings file when empty

  // Paste (an in-memory edit), crop or cut-off and fixed size (the save
  // pass): see edit_paste_crop.h.
  PasteCropPlan pasteCrop;
};

// The flags' usage text, without the file names.
inline constexpr const char* kEditFlagsUsage =
    "[--rotate 90|180|270 | --mirror h|v | --transpose | --transverse] [--auto-rotate] "
    "[--invert] [--grey | --tint CB,CR] [--brightness N] "
    "[--progressive] [--optimize] [--restart] [--no-successive] [--keep LIST] "
    "[--reset-orientation] [--keep-thumbnail] [--holes LIST.aul] [--date [--ini PATH]] "
    "[--paste IMAGE.bmp@X,Y [--transparent RRGGBB]] "
    "[--crop L,T,W,H | --cutoff W:H [--auto-portrait]] [--block-unit] "
    "[--fixed WxH [--margin RRGGBB]]";

// Reads `args`: the flags into `plan`, the other words into plan.files, which
// must come to two (`filesWanted` says so otherwise). Returns the usage
// problem, empty when there is none.
std::string parseEditPlan(const Args& args, EditPlan& plan, const char* filesWanted);

// The date stamp's style from the settings file --ini names (the default
// one without it); a file that cannot be read is said to `sink` and gives
// the default style.
DateStampStyle dateStyleOf(const EditPlan& plan, MessageSink& sink);

// The picture (0..7) the rotate/colour pass is to use: the one named,
// composed with the Exif orientation when --auto-rotate asks (and saying so
// on stdout).
int chosenPicture(const Document& doc, const EditPlan& plan);

}  // namespace fnw::cli
