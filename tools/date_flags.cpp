/*
 * Reads the date stamp style flags into DateFlags, loads the run's settings from the --ini file or
 * the default one, and writes the flags that were set over those settings. A caller loads the
 * settings with loadRunSettings and then calls applyDateFlags, so for that run the flags win over
 * the file.
 */
#include "date_flags.h"

#include <cstdlib>
#include <fstream>

#include "platform/program_path.h"
#include "settings/settings_store.h"

namespace fnw::cli {

namespace {

// Accepts one to three decimal digits only, so atoi cannot overflow and signs or spaces are
// refused: "007" gives 7. value is written even when it is out of range, and false is then
// returned.
bool smallNumber(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 3) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = std::atoi(text.c_str());
  return value >= low && value <= high;
}

// Builds the value four bits per digit, in either case: "FF8000" gives 0xFF8000, with red in the
// high byte.
bool hexColour(const std::string& text, uint32_t& value) {
  if (text.size() != 6) return false;
  value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return true;
}

}  // namespace

// error must be empty on entry, because the result is Taken only while it stays empty. After a
// valued flag, i is left on the value, so the caller's loop steps past it.
FlagResult parseDateFlag(const Args& args, std::size_t& i, DateFlags& flags, std::string& error) {
  const std::string& a = args[i];
  const bool valued = a == "--date-size" || a == "--date-corner" || a == "--date-offset" ||
                      a == "--date-percent" || a == "--date-colour" || a == "--date-frame";
  if (a == "--date-tall") {
    flags.tall = true;
    return FlagResult::Taken;
  }
  if (a == "--date-bold") {
    flags.bold = true;
    return FlagResult::Taken;
  }
  if (!valued) return FlagResult::NotMine;
  if (i + 1 >= args.size()) {
    error = a + " needs a value";
    return FlagResult::Error;
  }
  const std::string& v = args[++i];
  int n = 0;
  if (a == "--date-size") {
    if (!smallNumber(v, 1, 10, n)) error = "--date-size takes 1..10, not '" + v + "'";
    else flags.size = n;
  } else if (a == "--date-corner") {
    // DateOrigin: bit 0 counts from the right, bit 1 from the bottom.
    if (v == "tl") flags.origin = 0;
    else if (v == "tr") flags.origin = 1;
    else if (v == "bl") flags.origin = 2;
    else if (v == "br") flags.origin = 3;
    else error = "--date-corner takes tl, tr, bl or br, not '" + v + "'";
  } else if (a == "--date-offset") {
    // Splits at the first comma. "3,4" sets 3 and 4, while "3," and "3,4,5" fail, because an empty
    // part, or one that still holds a comma, is not a small number.
    const std::size_t comma = v.find(',');
    int x = 0, y = 0;
    if (comma == std::string::npos || !smallNumber(v.substr(0, comma), 0, 10, x) ||
        !smallNumber(v.substr(comma + 1), 0, 10, y)) {
      error = "--date-offset takes X,Y, each 0..10, not '" + v + "'";
    } else {
      flags.offsetX = x;
      flags.offsetY = y;
    }
  } else if (a == "--date-percent") {
    if (v == "on") flags.percent = 1;
    else if (v == "off") flags.percent = 0;
    else error = "--date-percent takes on or off, not '" + v + "'";
  } else if (a == "--date-colour") {
    uint32_t c = 0;
    if (!hexColour(v, c)) error = "--date-colour takes six hex digits RRGGBB, not '" + v + "'";
    else flags.colour = c;
  } else if (a == "--date-frame") {
    if (v == "none") flags.frame = 0;
    else if (v == "black") flags.frame = 1;
    else if (v == "white") flags.frame = 2;
    else error = "--date-frame takes none, black or white, not '" + v + "'";
  }
  return error.empty() ? FlagResult::Taken : FlagResult::Error;
}

// Each test asks whether the optional holds a value, not what the value is. So "tl" (origin 0),
// "off" (percent 0) and "none" (frame 0) still overwrite the file's setting. tall and bold can
// only switch a setting on.
void applyDateFlags(const DateFlags& flags, settings::Settings& s) {
  if (flags.size) s.DateSize = *flags.size;
  if (flags.origin) s.DateOrigin = *flags.origin;
  if (flags.offsetX) s.DateOffsetX = *flags.offsetX;
  if (flags.offsetY) s.DateOffsetY = *flags.offsetY;
  if (flags.percent) s.DatePercent = *flags.percent;
  if (flags.frame) s.DateFrame = *flags.frame;
  // The settings keep the date colour with red in the high byte, as written.
  if (flags.colour) s.DateColor = *flags.colour;
  if (flags.tall) s.DateTall = 1;
  if (flags.bold) s.DateBold = 1;
}

RunSettings loadRunSettings(settings::Settings& settings, const std::string& named,
                            std::string& problem) {
  // A named file is probed before loading, so one that cannot be opened gives Unreadable instead
  // of falling back to the defaults. An empty name loads the default path, and a load that fails
  // there gives Defaults.
  if (!named.empty() && !std::ifstream(named, std::ios::binary).is_open()) {
    problem = "the settings file " + named + " cannot be read";
    return RunSettings::Unreadable;
  }
  return settings::LoadSettings(settings, named.empty() ? settings::defaultIniPath() : named,
                                platform::currentFolder(), &problem)
             ? RunSettings::Read
             : RunSettings::Defaults;
}

}  // namespace fnw::cli
