// The save options shared by the commands that write JPEG files: edit,
// split and batch take the same flags.
#pragma once

#include <string>

#include "codec/save_request.h"
#include "commands.h"

namespace fnw::cli {

inline constexpr const char* kSaveFlagsUsage =
    "[--progressive] [--optimize] [--restart] [--no-successive] [--keep LIST] [--reset-orientation] [--keep-thumbnail]";

// Said when a save leaves the source's ICC profile out.
inline constexpr const char* kIccDroppedNote =
    "note: the ICC colour profile was not kept, so the picture may look different; "
    "--keep icc keeps it";

enum class FlagResult { NotMine, Taken, Error };

// The list of --keep: a comma-separated subset of exif, comment, other and
// icc (the ICC profile alone; other keeps it too); an empty list keeps
// nothing. False with `error` set for another word.
bool parseKeepList(const std::string& list, bool& exif, bool& comment, bool& other, bool& icc,
                   std::string& error);

// Takes args[i] (and its value, advancing i) when it is a save flag.
// LIST for --keep is a comma-separated subset of exif, comment and other; an
// empty list keeps nothing. On Error, `error` says why.
FlagResult parseSaveFlag(const Args& args, std::size_t& i, SaveRequest& request, std::string& error);

}  // namespace fnw::cli
