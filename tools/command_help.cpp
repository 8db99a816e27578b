/*
 * Prints a command's usage line, then one line for each top-level option group in that usage, with
 * a few words on the group's first flag when kFlagWords has it. flagGroups walks the brackets of
 * the usage. It opens "[save flags]" into the groups of kSaveFlagsUsage and puts a group's nested
 * options on their own indented lines. wordsOf pulls the first "--" flag out of a group and looks
 * it up. Groups without a known flag are still printed, just without words.
 */
#include "command_help.h"

#include <string>
#include <string_view>
#include <vector>

#include "save_flags.h"

namespace fnw::cli {

namespace {

// Both views point at string literals, so the table needs no storage of its own.
struct FlagWords {
  std::string_view flag;
  std::string_view words;
};

// What each flag does, in a few words. A flag missing here is still listed.
constexpr FlagWords kFlagWords[] = {
    {"--rotate", "turn the picture; or mirror, transpose, transverse (lossless)"},
    {"--auto-rotate", "turn upright as the Exif orientation says"},
    {"--invert", "negative of the colours"},
    {"--grey", "greyscale, or --tint CB,CR to tint it"},
    {"--brightness", "brighten (+) or darken (-) by N DC steps"},
    {"--progressive", "write a progressive JPEG (edit: or --baseline; else as the source)"},
    {"--optimize", "write optimised Huffman tables (edit: or standard; else as the source)"},
    {"--restart", "a restart marker every MCU row (edit: or none; else as the source)"},
    {"--no-successive", "progressive without successive approximation"},
    {"--keep", "metadata to keep: exif,comment,icc,other (empty keeps none)"},
    {"--reset-orientation", "set the Exif orientation to 1 after a turn"},
    {"--keep-thumbnail", "keep the old Exif thumbnail as it is"},
    {"--holes", "fill the holes listed in LIST.aul"},
    {"--date", "imprint the Exif date with the settings of the INI file"},
    {"--date-size", "size of the date 1..10"},
    {"--date-corner", "corner the date is measured from"},
    {"--date-offset", "distance from that corner 0..10 each"},
    {"--date-percent", "size and offset as a share of the picture (on) or fixed (off)"},
    {"--date-colour", "colour of the date"},
    {"--date-frame", "edge around the characters"},
    {"--date-tall", "tall narrow characters"},
    {"--date-bold", "bold characters"},
    {"--paste", "paste a BMP image at X,Y (RRGGBB shows through)"},
    {"--crop", "crop to WxH at L,T, or the largest W:H rectangle (--cutoff)"},
    {"--transparent", "the colour of the pasted image that shows through"},
    {"--auto-portrait", "a W:H cut-off turned to H:W for a portrait picture"},
    {"--margin", "colour of the canvas around the picture"},
    {"--block-unit", "round the crop's size down to whole blocks"},
    {"--fixed", "write a WxH canvas, the margin in RRGGBB"},
    {"--suffix", "added to each output file name"},
    {"--jobs", "pictures worked on at once"},
    {"--overwrite", "replace output files that exist"},
    {"--ini", "the settings file to read"},
    {"--line", "a cut line at x=X or y=Y, optionally from FROM to TO"},
    {"--divisions", "divide into N equal parts (for every --line)"},
    {"--no-html", "write no HTML page"},
    {"--img-dir", "folder of the pieces, beside the page"},
    {"--html-ext", "extension of the page"},
    {"--sensitivity", "hole detection sensitivity 1..255"},
    {"--size", "hole size 1..10 written to the list"},
    {"--no-autorotate", "keep the thumbnail as stored"},
};

// The flag runs from the first "--" to a space, ']' or '|': "[--html-ext htm|html]" gives
// "--html-ext". Text with no "--", or a flag not in the table, gives empty words.
std::string_view wordsOf(std::string_view group) {
  const std::size_t start = group.find("--");
  if (start == std::string_view::npos) return {};
  std::size_t end = start;
  while (end < group.size() && group[end] != ' ' && group[end] != ']' && group[end] != '|') ++end;
  const std::string_view flag = group.substr(start, end - start);
  for (const FlagWords& f : kFlagWords)
    if (f.flag == flag) return f.words;
  return {};
}

// The usage's top-level bracketed groups, "[save flags]" opened up.
std::vector<std::string> flagGroups(std::string_view usage) {
  std::vector<std::string> groups;
  int depth = 0;
  std::size_t open = 0;
  for (std::size_t i = 0; i < usage.size(); ++i) {
    // Only a bracket opened at depth 0 marks the start of a group. Nested brackets just raise the
    // depth.
    if (usage[i] == '[' && depth++ == 0) open = i;
    // The group ends at the ']' that brings the depth back to 0, so nested groups stay inside it.
    if (usage[i] == ']' && --depth == 0) {
      const std::string_view group = usage.substr(open, i - open + 1);
      // Only groups beginning with "[--", or exactly "[save flags]", are listed. Value brackets
      // are dropped.
      if (group.substr(0, 3) != "[--" && group != "[save flags]") continue;  // "[,FROM,TO]"
      if (group == "[save flags]") {
        // The save flags' own usage text goes through the same walk, and its groups are appended
        // in its order.
        for (std::string& g : flagGroups(kSaveFlagsUsage)) groups.push_back(std::move(g));
      } else {
        // Flags that only go with this one ("--date [--date-size N] ...")
        // get their own lines below it.
        const std::string_view inner = group.substr(1, group.size() - 2);
        const std::size_t nested = inner.find('[');
        if (nested == std::string_view::npos) {
          groups.emplace_back(group);
        } else {
          // For "[--date [--date-size N] [--date-corner C]]" the inner text is "--date
          // [--date-size N] ...". The text before its first '[' makes the head "[--date ...]".
          std::string head = "[";
          head.append(inner.substr(0, nested)).append("...]");
          groups.push_back(std::move(head));
          // Walking the inner text yields only its bracketed groups, such as "[--date-size N]",
          // each indented two spaces under the head. wordsOf still finds their flags.
          for (std::string& g : flagGroups(inner)) groups.push_back("  " + g);
        }
      }
    }
  }
  return groups;
}

}  // namespace

void printCommandHelp(const Command& command, std::ostream& out) {
  out << "usage: fennaway-cli " << command.name << " " << command.usage << "\n";
  const std::vector<std::string> groups = flagGroups(command.usage);
  // A usage with no option groups, like "FILE", prints only the usage line.
  if (groups.empty()) return;
  out << "\n";
  for (const std::string& g : groups) {
    std::string line = "  " + g;
    const std::string_view words = wordsOf(g);
    if (!words.empty()) {
      // Lines shorter than 40 characters are padded so the words start in one column. Longer lines
      // get two spaces instead.
      if (line.size() < 40) line.resize(40, ' ');
      else line += "  ";
      line += words;
    }
    out << line << "\n";
  }
}

}  // namespace fnw::cli
