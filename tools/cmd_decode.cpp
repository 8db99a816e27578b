// fennaway-cli info / decode / thumb: opening and showing pictures.
#include <iostream>
#include <string>

#include "cli_support.h"
#include "codec/bmp_writer.h"
#include "codec/open_picture.h"
#include "commands.h"
#include "info_lines.h"

namespace fnw::cli {
namespace {

int runInfo(const Args& args) {
  if (args.size() != 1) return usageError("info", "FILE");
  StderrSink sink;
  sink.setFile(args[0]);
  OpenImage image;
  bool ok = openPicture(image, args[0], true, sink);
  if (!ok) return kFailed;
  std::string traits;
  if (image.saveDefaults.progressive) traits += "P";
  if (image.saveDefaults.optimise) traits += "O";
  if (image.saveDefaults.restart) traits += "R";
  std::cout << "width: " << image.width << "\n"
            << "height: " << image.height << "\n"
            << "colour: " << colourTypeName(image.colourType) << "\n"
            << "mcu: " << image.mcu.mcuWidth << "x" << image.mcu.mcuHeight << "\n"
            << "traits: " << traits << "\n"
            << "restart interval: " << image.traits.restartInterval << "\n"
            << "exif date: " << image.exif.date << "\n"
            << "exif orientation: " << image.exif.orientation << "\n";
  for (const std::string& line : storageLines(image, args[0])) std::cout << line << "\n";
  return kOk;
}

int runDecode(const Args& args) {
  if (args.size() != 2) return usageError("decode", "FILE OUT.bmp");
  StderrSink sink;
  sink.setFile(args[0]);
  OpenImage image;
  if (!openPicture(image, args[0], true, sink)) return kFailed;
  // The decode leaves the rows bottom-up, as the file keeps them; they go to
  // the file straight from the bitmap after the headers, and the stream
  // buffer is let go first, so the process holds the picture once.
  image.jpegBuffer.clear();
  image.jpegBuffer.shrink_to_fit();
  std::string error;
  if (!writeBmpFile(args[1], image.bitmap, &error)) {
    std::cerr << error << "\n";
    return kFailed;
  }
  return kOk;
}

int runThumb(const Args& args) {
  ThumbnailOptions options;
  std::string in, out;
  for (const auto& a : args) {
    if (a == "--no-autorotate") options.autoRotate = false;
    else if (!a.empty() && a[0] == '-') return usageError("thumb", "FILE OUT.bmp [--no-autorotate]");
    else if (in.empty()) in = a;
    else if (out.empty()) out = a;
    else return usageError("thumb", "FILE OUT.bmp [--no-autorotate]");
  }
  if (out.empty()) return usageError("thumb", "FILE OUT.bmp [--no-autorotate]");
  ThumbnailInfo info;
  if (!openThumbnail(in, options, info)) {
    std::cerr << "no thumbnail: the picture cannot be decoded\n";
    return kFailed;
  }
  std::string error;
  if (!writeBmpFile(out, info.bitmap, &error)) {
    std::cerr << error << "\n";
    return kFailed;
  }
  return kOk;
}

const bool registered = registerCommand({"info", "FILE", &runInfo}) &&
                        registerCommand({"decode", "FILE OUT.bmp", &runDecode}) &&
                        registerCommand({"thumb", "FILE OUT.bmp [--no-autorotate]", &runThumb});

}  // namespace
}  // namespace fnw::cli
