/*
 * Turns the JPEG save flags into a SaveRequest. A command's argument loop hands each word to
 * parseSaveFlag, which sets a field and says Taken, says NotMine and changes nothing, or says
 * Error with a message. The value of --keep is read by parseKeepList.
 */
#include "save_flags.h"

#include <sstream>

namespace fnw::cli {

bool parseKeepList(const std::string& list, bool& exif, bool& comment, bool& other, bool& icc,
                   std::string& error) {
  // Clearing all four first makes the list replace earlier choices; an empty list yields no item
  // and keeps nothing.
  exif = comment = other = icc = false;
  std::stringstream items(list);
  std::string item;
  // "exif,,icc" yields an empty item and fails; a trailing comma yields none.
  while (std::getline(items, item, ',')) {
    if (item == "exif") {
      exif = true;
    } else if (item == "comment") {
      comment = true;
    } else if (item == "other") {
      other = true;
    } else if (item == "icc") {
      icc = true;
    } else {
      error = "--keep takes exif, comment, other and icc, not '" + item + "'";
      return false;
    }
  }
  return true;
}

FlagResult parseSaveFlag(const Args& args, std::size_t& i, SaveRequest& request, std::string& error) {
  const std::string& a = args[i];
  if (a == "--progressive") {
    request.progressive = true;
  } else if (a == "--optimize") {
    request.optimise = true;
  } else if (a == "--restart") {
    request.restartPerRow = true;
  } else if (a == "--no-successive") {
    request.successive = false;
  } else if (a == "--reset-orientation") {
    request.resetOrientation = true;
  } else if (a == "--keep-thumbnail") {
    request.keepThumbnail = true;
  } else if (a == "--keep") {
    if (i + 1 >= args.size()) {
      error = "--keep needs a list";
      return FlagResult::Error;
    }
    // ++i consumes the list so the caller resumes after it.
    if (!parseKeepList(args[++i], request.keepExif, request.keepComment, request.keepOther,
                       request.keepIcc, error)) {
      return FlagResult::Error;
    }
  } else {
    return FlagResult::NotMine;
  }
  return FlagResult::Taken;
}

}  // namespace fnw::cli
