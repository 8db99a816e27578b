// The date stamp's style from the command line: each flag overrides one key
// of the settings file for that run only, so that a script need not write a
// settings file to get, say, a larger date in another corner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands.h"
#include "save_flags.h"
#include "settings/settings.h"

namespace fnw::cli {

inline constexpr const char* kDateFlagsUsage =
    "[--date-size 1..10] [--date-corner tl|tr|bl|br] [--date-offset X,Y] "
    "[--date-percent on|off] [--date-colour RRGGBB] [--date-frame none|black|white] "
    "[--date-tall] [--date-bold]";

// Unset fields leave the settings file's value.
struct DateFlags {
  std::optional<int> size;     // DateSize
  std::optional<int> origin;   // DateOrigin
  std::optional<int> offsetX;  // DateOffsetX
  std::optional<int> offsetY;  // DateOffsetY
  std::optional<int> percent;  // DatePercent
  std::optional<int> frame;    // DateFrame
  std::optional<uint32_t> colour;  // DateColor, 0xRRGGBB
  bool tall = false;
  bool bold = false;
  bool any() const {
    return size || origin || offsetX || offsetY || percent || frame || colour || tall || bold;
  }
};

// Takes args[i] (and its value, advancing i) when it is a date style flag.
FlagResult parseDateFlag(const Args& args, std::size_t& i, DateFlags& flags, std::string& error);

// Writes the flags over the settings read from the file.
void applyDateFlags(const DateFlags& flags, settings::Settings& settings);

// The settings file of the run: `named` is the --ini value, empty for the
// default file. A file named on the command line that cannot be read is an
// error (Unreadable, `problem` says which): running on with the defaults
// would quietly give another result than the one asked for. The default
// file may be missing; a file too large to be a settings file gives the
// defaults with `problem` set (Defaults).
enum class RunSettings { Read, Defaults, Unreadable };
RunSettings loadRunSettings(settings::Settings& settings, const std::string& named,
                            std::string& problem);

}  // namespace fnw::cli
