// fennaway-cli info / decode / thumb: opening and showing pictures.
#include <iostream>
#include <string>

#include "cli_support.h"
#include "codec/bmp_writer.h"
#include "codec/open_picture.h"
#include "codec/png_writer.h"
#include "commands.h"
#include "info_lines.h"

namespace fnw::cli {
namespace {

// The picture file the output name asks for, by its extension (any case):
// .png or .bmp. Another extension is refused rather than guessed, so that a
// name like out.jpg never receives a file of another kind.
enum class PictureFormat { None, Png, Bmp };

PictureFormat formatOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return PictureFormat::None;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ext == "png") return PictureFormat::Png;
  if (ext == "bmp") return PictureFormat::Bmp;
  return PictureFormat::None;
}

int wrongFormat(const char* command, const std::string& name) {
  std::cerr << "fennaway-cli " << command << ": cannot write " << name
            << ": the output name must end in .png or .bmp\n";
  return kUsage;
}

bool writePicture(const std::string& path, const PixelImage& bitmap, bool grey) {
  std::string error;
  const bool ok = formatOf(path) == PictureFormat::Png ? writePngFile(path, bitmap, grey, &error)
                                                       : writeBmpFile(path, bitmap, &error);
  if (!ok) std::cerr << error << "\n";
  return ok;
}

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
  if (args.size() != 2) return usageError("decode", "FILE OUT.png|OUT.bmp");
  if (formatOf(args[1]) == PictureFormat::None) return wrongFormat("decode", args[1]);
  StderrSink sink;
  sink.setFile(args[0]);
  OpenImage image;
  if (!openPicture(image, args[0], true, sink)) return kFailed;
  // The decode leaves the rows bottom-up, as the file keeps them; they go to
  // the file straight from the bitmap after the headers, and the stream
  // buffer is let go first, so the process holds the picture once.
  image.jpegBuffer.clear();
  image.jpegBuffer.shrink_to_fit();
  return writePicture(args[1], image.bitmap, image.colourType == ColourType::Grey) ? kOk : kFailed;
}

int runThumb(const Args& args) {
  ThumbnailOptions options;
  std::string in, out;
  for (const auto& a : args) {
    if (a == "--no-autorotate") options.autoRotate = false;
    else if (!a.empty() && a[0] == '-') return usageError("thumb", "FILE OUT.png|OUT.bmp [--no-autorotate]");
    else if (in.empty()) in = a;
    else if (out.empty()) out = a;
    else return usageError("thumb", "FILE OUT.png|OUT.bmp [--no-autorotate]");
  }
  if (out.empty()) return usageError("thumb", "FILE OUT.png|OUT.bmp [--no-autorotate]");
  if (formatOf(out) == PictureFormat::None) return wrongFormat("thumb", out);
  ThumbnailInfo info;
  if (!openThumbnail(in, options, info)) {
    std::cerr << "no thumbnail: the picture cannot be decoded\n";
    return kFailed;
  }
  const bool grey = static_cast<ColourType>(info.flags & 0xFF) == ColourType::Grey;
  return writePicture(out, info.bitmap, grey) ? kOk : kFailed;
}

const bool registered = registerCommand({"info", "FILE", &runInfo}) &&
                        registerCommand({"decode", "FILE OUT.png|OUT.bmp", &runDecode}) &&
                        registerCommand({"thumb", "FILE OUT.png|OUT.bmp [--no-autorotate]", &runThumb});

}  // namespace
}  // namespace fnw::cli
