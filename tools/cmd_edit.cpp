// fennaway-cli edit: one save-to-file pass over the whole picture, with the
// save options of the save dialog.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"
#include "codec/open_image.h"
#include "codec/open_picture.h"
#include "codec/save_request.h"
#include "commands.h"
#include "ops/transform_dispatch.h"

namespace fnw::cli {

namespace {

// LIST: a comma-separated subset of exif, comment, other; an empty list keeps
// nothing.
bool parseKeep(const std::string& list, SaveRequest& request) {
  request.keepExif = request.keepComment = request.keepOther = false;
  std::stringstream items(list);
  std::string item;
  while (std::getline(items, item, ',')) {
    if (item == "exif") {
      request.keepExif = true;
    } else if (item == "comment") {
      request.keepComment = true;
    } else if (item == "other") {
      request.keepOther = true;
    } else {
      std::cerr << "fennaway-cli edit: --keep takes exif, comment and other, not '" << item << "'\n";
      return false;
    }
  }
  return true;
}

constexpr const char* kUsageText =
    "IN OUT [--progressive] [--optimize] [--restart] [--no-successive] [--keep LIST] "
    "[--reset-orientation]";

int usageError(const std::string& why) {
  std::cerr << "fennaway-cli edit: " << why << "\n";
  return cli::usageError("edit", kUsageText);
}

int runEdit(const Args& args) {
  SaveRequest request;
  request.op = EditOp::CropWrite;  // the whole picture: no rectangle given
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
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
    } else if (a == "--keep") {
      if (i + 1 >= args.size()) return usageError("--keep needs a list");
      if (!parseKeep(args[++i], request)) return kUsage;
    } else if (a.size() > 1 && a[0] == '-') {
      return usageError("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) return usageError("needs an input and an output file");

  // The stream as an open keeps it: the whole file and an EOI, so a truncated
  // file still ends in a marker.
  StderrSink sink;
  OpenImage image;
  if (!readJpegFile(files[0], image.jpegBuffer, sink)) return kFailed;

  request.image = &image;
  request.path = files[1];
  request.sourcePath = files[0];
  request.factsFromStream = true;  // no display decode has filled the document

  return runSavePass(request, sink) ? kOk : kFailed;
}

const bool registered = registerCommand({"edit", kUsageText, &runEdit});

}  // namespace

}  // namespace fnw::cli
