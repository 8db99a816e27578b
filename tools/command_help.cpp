#include "command_help.h"

#include <string>
#include <string_view>
#include <vector>

#include "save_flags.h"

namespace fnw::cli {

namespace {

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
    {"--progressive", "write a progressive JPEG"},
    {"--optimize", "write optimised Huffman tables"},
    {"--restart", "write a restart marker every MCU row"},
    {"--no-successive", "progressive without successive approximation"},
    {"--keep", "metadata to keep: exif,comment,other (empty keeps none)"},
    {"--reset-orientation", "set the Exif orientation to 1 after a turn"},
    {"--keep-thumbnail", "keep the old Exif thumbnail as it is"},
    {"--holes", "fill the holes listed in LIST.aul"},
    {"--date", "imprint the Exif date with the settings of the INI file"},
    {"--paste", "paste a BMP image at X,Y (RRGGBB shows through)"},
    {"--crop", "crop to WxH at L,T, or the largest W:H rectangle (--cutoff)"},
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

std::string_view wordsOf(std::string_view group) {
  const std::size_t start = group.find("--");
  if (start == std::string_view::npos) return {};
  std::size_t end = start;
  while (end < group.size() && group[end] != ' ' && group[end] != ']') ++end;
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
    if (usage[i] == '[' && depth++ == 0) open = i;
    if (usage[i] == ']' && --depth == 0) {
      const std::string_view group = usage.substr(open, i - open + 1);
      if (group.substr(0, 3) != "[--" && group != "[save flags]") continue;  // "[,FROM,TO]"
      if (group == "[save flags]") {
        for (std::string& g : flagGroups(kSaveFlagsUsage)) groups.push_back(std::move(g));
      } else {
        groups.emplace_back(group);
      }
    }
  }
  return groups;
}

}  // namespace

void printCommandHelp(const Command& command, std::ostream& out) {
  out << "usage: fennaway-cli " << command.name << " " << command.usage << "\n";
  const std::vector<std::string> groups = flagGroups(command.usage);
  if (groups.empty()) return;
  out << "\n";
  for (const std::string& g : groups) {
    std::string line = "  " + g;
    const std::string_view words = wordsOf(g);
    if (!words.empty()) {
      if (line.size() < 40) line.resize(40, ' ');
      else line += "  ";
      line += words;
    }
    out << line << "\n";
  }
}

}  // namespace fnw::cli
