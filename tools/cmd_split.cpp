// fennaway-cli split: cuts a picture along split lines into pieces and writes
// them with the HTML page that reassembles them, as saving in split mode does.
#include <iostream>
#include <string>
#include <vector>

#include "cli_support.h"
#include "codec/open_image.h"
#include "codec/open_picture.h"
#include "codec/metadata_writer.h"
#include "commands.h"
#include "overwrite_rule.h"
#include "ops/split_lines.h"
#include "ops/split_output.h"
#include "save_flags.h"

namespace fnw::cli {

namespace {

// The usage text serves twice: it is the usage line shown on errors, and the help printer reads
// its bracketed groups to list the options.
constexpr const char* kUsageText =
    "IN OUT.jpg --line x=X[,FROM,TO] --line y=Y[,FROM,TO] ... [--divisions N] [--no-html] "
    "[--img-dir NAME] [--html-ext htm|html] [--overwrite] [save flags]";

int usageError(const std::string& why) {
  std::cerr << "fennaway-cli split: " << why << "\n";
  return cli::usageError("split", kUsageText);
}

// One --line argument as parsed. vertical comes from an x= prefix and position is the coordinate
// on the other axis. from and to count only when hasExtent is set. divisions is filled in after
// parsing from the single --divisions value.
struct LineArg {
  bool vertical = true;
  int position = 0;
  bool hasExtent = false;
  int from = 0;
  int to = 0;
  int divisions = 0;
};

// The whole text must be a number: "12a" stops at the 'a', so used != size and the call fails.
// stoi throws on text that is not a number or is out of int range, and the catch turns that into
// false.
bool parseInt(const std::string& text, int& value) {
  try {
    std::size_t used = 0;
    value = std::stoi(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

// x=X or y=Y, optionally followed by ,FROM,TO.
bool parseLine(const std::string& text, LineArg& line) {
  // "x=" alone is refused by the size check, so the shortest accepted text is like "x=5".
  if (text.size() < 3 || (text[0] != 'x' && text[0] != 'y') || text[1] != '=') return false;
  line.vertical = text[0] == 'x';
  std::vector<std::string> parts;
  std::size_t start = 2;
  while (true) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 1 && parts.size() != 3) return false;
  if (!parseInt(parts[0], line.position)) return false;
  if (parts.size() == 3) {
    line.hasExtent = true;
    return parseInt(parts[1], line.from) && parseInt(parts[2], line.to);
  }
  return true;
}

// The view puts drawn lines on the MCU grid; the tool does the same.
int snapToGrid(int value, int step) { return (value + step / 2) / step * step; }

int runSplit(const Args& args) {
  SaveRequest options;
  SplitPageOptions page;
  std::vector<LineArg> lineArgs;
  std::vector<std::string> files;
  int divisions = 0;
  bool overwrite = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string error;
    // Each argument is offered to the save flags first. Taken skips the checks below for it, and
    // Error ends the command with the parser's message.
    const FlagResult saveFlag = parseSaveFlag(args, i, options, error);
    if (saveFlag == FlagResult::Error) return usageError(error);
    if (saveFlag == FlagResult::Taken) continue;
    // Each value option below takes the next argument with ++i, so that value is never seen again
    // as a flag or file.
    const bool hasValue = i + 1 < args.size();
    if (a == "--line") {
      LineArg line;
      if (!hasValue || !parseLine(args[++i], line)) return usageError("--line takes x=X[,FROM,TO] or y=Y[,FROM,TO]");
      lineArgs.push_back(line);
    } else if (a == "--divisions") {
      if (!hasValue || !parseInt(args[++i], divisions) || divisions < 0) {
        return usageError("--divisions takes a number of 0 or more");
      }
    } else if (a == "--no-html") {
      page.html = false;
    } else if (a == "--img-dir") {
      if (!hasValue) return usageError("--img-dir needs a name");
      page.imgDir = args[++i];
    } else if (a == "--html-ext") {
      // The value is checked in place before ++i consumes it, so a wrong value is refused without
      // being stored.
      if (!hasValue || (args[i + 1] != "htm" && args[i + 1] != "html")) {
        return usageError("--html-ext takes htm or html");
      }
      page.htmlExt = args[++i];
    } else if (a == "--overwrite") {
      overwrite = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usageError("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  // --divisions counts for every line, before or after it on the command line.
  for (LineArg& l : lineArgs) l.divisions = divisions;
  if (files.size() != 2) return usageError("needs an input and an output file");
  if (lineArgs.empty()) return usageError("needs at least one --line");

  StderrSink sink;
  sink.setFile(files[0]);
  sink.setOutput(files[1]);
  OpenImage image;
  if (!openPicture(image, files[0], true, sink)) return kFailed;

  // Lines are stored against the picture's size and MCU grid taken from the opened file.
  SplitLines lines(image.width, image.height, image.mcu.mcuWidth, image.mcu.mcuHeight);
  for (const LineArg& l : lineArgs) {
    const int step = l.vertical ? image.mcu.mcuWidth : image.mcu.mcuHeight;
    // Without divisions the position snaps to the nearest MCU edge. With mcuWidth 16, x=23 gives
    // (23+8)/16*16 = 16 and x=24 gives 32. With divisions the position is used as given.
    const int pos = l.divisions > 0 ? l.position : snapToGrid(l.position, step);
    const int from = l.hasExtent ? l.from : 0;
    // With no FROM,TO a line crosses the whole picture: a vertical line runs from 0 to the height,
    // a horizontal one from 0 to the width.
    const int to = l.hasExtent ? l.to : (l.vertical ? image.height : image.width);
    // addLine takes two end points as x1,y1,x2,y2. A vertical line keeps x at pos, a horizontal
    // one keeps y at pos.
    const int slot = l.vertical ? lines.addLine(pos, from, pos, to, l.divisions)
                                : lines.addLine(from, pos, to, pos, l.divisions);
    // A negative slot means the line was not stored. The others still go in, and only an empty set
    // fails at 561.
    if (slot < 0) std::cerr << "fennaway-cli split: a line at " << pos << " was not stored\n";
  }
  if (lines.empty()) return kFailed;

  options.sourcePath = files[0];
  SplitHost host;
  // The overwrite rule of every command: --overwrite, or y at a terminal.
  host.askOverwrite = [overwrite](const std::string& question) {
    return overwrite || askYes(question);
  };
  host.refused = [](const std::string& name) {
    std::cerr << "fennaway-cli split: " << existsMessage(name) << "\n";
  };
  // Worked out from the opened picture's kept segments before saveSplit runs. The note is printed
  // only when the pieces were written.
  const bool dropsIcc = dropsIccProfile(image.kept, options.keepOther, options.keepIcc);
  const SplitOutcome outcome = saveSplit(image, lines, files[1], options, page, host, sink);
  if (outcome == SplitOutcome::Written && dropsIcc) std::cerr << kIccDroppedNote << "\n";
  return outcome == SplitOutcome::Written ? kOk : kFailed;
}

const bool registered = registerCommand({"split", kUsageText, &runSplit});

}  // namespace

}  // namespace fnw::cli
