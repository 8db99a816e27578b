// fennaway-cli holes: finds a picture's dead pixels as the hole dialog's
// "さがす" does, and keeps them in a hole-list file for later pictures.
//   holes find IN [--sensitivity N]               one "y,x" line per hole
//   holes save IN LIST.aul [--sensitivity N] [--size N]
#include <iostream>
#include <string>
#include <vector>

#include "cli_support.h"
#include "codec/open_image.h"
#include "codec/open_picture.h"
#include "commands.h"
#include "ops/hole_finder.h"
#include "ops/hole_list.h"

namespace fnw::cli {

namespace {

constexpr const char* kUsageText =
    "find IN [--sensitivity N] | save IN LIST.aul [--sensitivity N] [--size N]";

int usageError(const std::string& why) {
  std::cerr << "fennaway-cli holes: " << why << "\n";
  return cli::usageError("holes", kUsageText);
}

bool parseInRange(const std::string& text, int lo, int hi, int& value) {
  try {
    std::size_t used = 0;
    const int v = std::stoi(text, &used);
    if (used != text.size() || v < lo || v > hi) return false;
    value = v;
    return true;
  } catch (...) {
    return false;
  }
}

struct HolesArgs {
  std::string action;
  std::vector<std::string> files;
  int sensitivity = kDefaultHoleSensitivity;
  int size = 3;  // covers a single pixel and either kind of pair around it
};

int runHoles(const Args& args) {
  HolesArgs a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& s = args[i];
    if (s == "--sensitivity" || s == "--size") {
      if (i + 1 >= args.size()) return usageError(s + " needs a value");
      const bool ok = s == "--sensitivity" ? parseInRange(args[++i], 1, 255, a.sensitivity)
                                           : parseInRange(args[++i], 1, kMaxHoleSize, a.size);
      if (!ok) return usageError(s == "--sensitivity" ? "--sensitivity takes 1..255" : "--size takes 1..10");
    } else if (s.size() > 1 && s[0] == '-') {
      return usageError("unknown option " + s);
    } else if (a.action.empty()) {
      a.action = s;
    } else {
      a.files.push_back(s);
    }
  }
  const bool find = a.action == "find";
  if (!find && a.action != "save") return usageError("find or save?");
  if (a.files.size() != (find ? 1u : 2u)) {
    return usageError(find ? "find needs one picture" : "save needs a picture and a list file");
  }

  StderrSink sink;
  sink.setFile(a.files[0]);
  if (!find) sink.setOutput(a.files[1]);
  OpenImage image;
  if (!openPicture(image, a.files[0], true, sink)) return kFailed;
  std::vector<HoleEntry> holes;
  if (!findHoles(image.bitmap, a.sensitivity, holes, sink)) return kFailed;
  if (find) {
    for (const HoleEntry& h : holes) std::cout << h.y << "," << h.x << "\n";
    return kOk;
  }
  for (HoleEntry& h : holes) h.size = h.size2 = a.size;
  return saveHoleList(a.files[1], holes, sink) ? kOk : kFailed;
}

const bool registered = registerCommand({"holes", kUsageText, &runHoles});

}  // namespace

}  // namespace fnw::cli
