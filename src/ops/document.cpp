#include "ops/document.h"

#include "codec/coefficient_reader.h"
#include "codec/decode_stream.h"
#include "codec/marker_reader.h"
#include "codec/open_picture.h"
#include "codec/reader_context.h"
#include "ops/orientation.h"
#include "ops/transform_dispatch.h"
#include "res/string_table.h"

namespace fnw {

namespace {

// The facts of the stream's header, without decoding any scan: what a
// document without a display decode still needs (size, MCU, colour type,
// Exif orientation and date). A fresh open also records how the file was
// coded, as far as the header before the first scan shows it, so that a save
// can keep the source's coding as the display decode's open would.
bool readHeaderFacts(OpenImage& image, bool fromDisk, MessageSink& sink) {
  ReaderContext ctx(image.jpegBuffer.data(), image.jpegBuffer.size(), sink);
  const bool ok = readMarkers(ctx) == kMarkersScan && validateFrame(ctx);
  if (!ok) {
    if (ctx.errorCode == 0) ctx.setError(msg::kUnsupportedFormat);
    ctx.reportError();
    image.width = image.height = 0;
    return false;
  }
  image.width = ctx.frame.width;
  image.height = ctx.frame.height;
  image.mcu = ctx.frame.mcuGeometry();
  image.colourType = image.workingColourType = decideColourType(ctx);
  image.quantRead = image.quantWorking = ctx.quant;
  image.kept = std::move(ctx.kept);
  image.exif = ctx.exif;
  if (fromDisk) {
    image.traits = streamTraits(ctx);
    image.saveDefaults.progressive = image.traits.progressive;
    image.saveDefaults.optimise = image.traits.nonStandardTables;
    image.saveDefaults.restart = image.traits.restartInterval != 0;
  }
  return true;
}

bool decodeDocument(Document& doc, bool fromDisk, MessageSink& sink) {
  doc.rotated = false;
  if (doc.displayDecode) {
    // The display decode reports whatever it finds in the stream.
    doc.readerWarningUntold = false;
    return openPicture(doc.image, doc.path, fromDisk, sink);
  }
  if (fromDisk) {
    doc.readerWarningUntold = false;
    doc.image.jpegBuffer.clear();
    if (!readPictureFile(doc.path, doc.image, sink)) {
      doc.image.width = doc.image.height = 0;
      return false;
    }
  }
  // The header alone says nothing of the scans: a truncated one is only
  // found when a pass reads them.
  const bool ok = readHeaderFacts(doc.image, fromDisk, sink);
  if (fromDisk) doc.readerWarningUntold = ok;
  return ok;
}

bool brightnessPass(Document& doc, int argument, MessageSink& sink, int* errorCode) {
  if (errorCode) *errorCode = 0;
  if (!brightnessOffered(doc.image.colourType)) return false;
  SaveRequest r;
  r.op = EditOp::None;
  r.colourFlags = ColourFlags::Brightness;
  r.brightness = argument;
  return runInMemoryPass(doc, r, false, sink, errorCode);
}

}  // namespace

bool openDocument(Document& doc, const std::string& path, MessageSink& sink) {
  doc.path = path;
  doc.brightness.clear();
  return decodeDocument(doc, true, sink);
}

bool redecodeDocument(Document& doc, MessageSink& sink) { return decodeDocument(doc, false, sink); }

bool resetDocument(Document& doc, MessageSink& sink) {
  if (doc.path.empty()) return false;
  doc.brightness.clear();
  return decodeDocument(doc, true, sink);
}

bool runInMemoryPass(Document& doc, SaveRequest request, bool resetOrientationSetting,
                     MessageSink& sink, int* errorCode) {
  if (errorCode) *errorCode = 0;
  if (request.op == EditOp::CropWrite) return false;  // writes a file: saveDocument
  request.image = &doc.image;
  request.path.clear();
  // Edits accumulate in memory as plain baseline streams; only the saved file
  // carries the user's options.
  request.optimise = request.progressive = request.restartPerRow = false;
  request.keepComment = request.keepExif = request.keepOther = true;
  request.keepThumbnail = doc.keepThumbnail;
  request.resetOrientation = resetOrientationSetting || doc.rotated;
  request.brightnessState = &doc.brightness;
  request.sourcePath = doc.path;
  request.factsFromStream = !doc.displayDecode;
  request.readerWarningUntold = &doc.readerWarningUntold;
  request.rebuilt = doc.rebuilt;
  if (!runSavePass(request, sink, errorCode)) return false;
  return redecodeDocument(doc, sink);
}

bool rotateColour(Document& doc, int choice, ColourFlags colour, int tintCb, int tintCr,
                  bool resetOrientationSetting, MessageSink& sink, int* errorCode) {
  if (errorCode) *errorCode = 0;
  if (choice < 0 || choice >= static_cast<int>(kOrientationCodes.size())) return false;
  const std::optional<EditOp> op = selectOp(kOrientationCodes[choice], colour);
  if (!op) return true;  // nothing to do
  SaveRequest r;
  r.op = *op;
  r.colourFlags = colour;
  r.tintCb = tintCb;
  r.tintCr = tintCr;
  if (!runInMemoryPass(doc, r, resetOrientationSetting, sink, errorCode)) return false;
  doc.rotated = true;
  return true;
}

bool brightnessBegin(Document& doc, MessageSink& sink, int* errorCode) {
  return brightnessPass(doc, kBrightnessBegin, sink, errorCode);
}

bool brightnessShift(Document& doc, int levels, MessageSink& sink, int* errorCode) {
  // The two command values are not shifts.
  if (levels == kBrightnessBegin || levels == kBrightnessCancel) return false;
  return brightnessPass(doc, levels, sink, errorCode);
}

bool brightnessCancel(Document& doc, MessageSink& sink, int* errorCode) {
  return brightnessPass(doc, kBrightnessCancel, sink, errorCode);
}

BrightnessRange brightnessRange(const Document& doc) {
  if (doc.displayDecode && doc.image.hasPicture()) return brightnessSliderRange(doc.image.dcRange);
  SilentSink silent;
  CoefficientImage coef;
  if (!readCoefficients(doc.image.jpegBuffer.data(), doc.image.jpegBuffer.size(), silent, coef)) {
    return {};
  }
  return brightnessSliderRange(firstComponentDcRange(coef));
}

SaveRequest fileSaveRequest(Document& doc, const std::string& outPath, const SaveOptions& options) {
  SaveRequest r;
  r.image = &doc.image;
  r.op = EditOp::CropWrite;
  r.path = outPath;
  r.sourcePath = doc.path;
  r.optimise = options.optimise;
  r.progressive = options.progressive;
  r.restartPerRow = options.restartPerRow;
  r.successive = options.successive;
  r.keepComment = options.keepComment;
  r.keepExif = options.keepExif;
  r.keepOther = options.keepOther;
  r.keepIcc = options.keepIcc;
  r.keepThumbnail = doc.keepThumbnail;
  r.resetOrientation = options.resetOrientationSetting || doc.rotated;
  if (options.hasCrop) r.rectangles.push_back(options.crop);
  r.fixedSize = options.fixedSize;
  r.fixedWidth = options.fixedWidth;
  r.fixedHeight = options.fixedHeight;
  r.marginColour = options.marginColour;
  r.releaseStream = options.releaseStream;
  r.inspect = options.inspect;
  // A fixed-size save paints its margin over the decoded picture, which
  // the document has when it was decoded for display.
  if (doc.image.hasPicture()) r.background = &doc.image.bitmap;
  r.brightness = 100;
  r.factsFromStream = !doc.displayDecode;
  r.readerWarningUntold = &doc.readerWarningUntold;
  return r;
}

bool saveDocument(Document& doc, const std::string& outPath, const SaveOptions& options,
                  MessageSink& sink, int* errorCode) {
  if (errorCode) *errorCode = 0;
  SaveRequest r = fileSaveRequest(doc, outPath, options);
  return runSavePass(r, sink, errorCode);
}

bool rotateColourAndSave(Document& doc, int choice, ColourFlags colour, int tintCb, int tintCr,
                         const std::string& outPath, const SaveOptions& options,
                         MessageSink& sink, int* errorCode) {
  if (errorCode) *errorCode = 0;
  if (choice < 0 || choice >= static_cast<int>(kOrientationCodes.size())) return false;
  const std::optional<EditOp> op = selectOp(kOrientationCodes[choice], colour);
  if (!op) return saveDocument(doc, outPath, options, sink, errorCode);
  if (options.hasCrop || options.fixedSize) {
    // A crop is its own op: turn in memory first.
    return rotateColour(doc, choice, colour, tintCb, tintCr, options.resetOrientationSetting,
                        sink, errorCode) &&
           saveDocument(doc, outPath, options, sink, errorCode);
  }
  SaveRequest r = fileSaveRequest(doc, outPath, options);
  r.op = *op;
  r.writeFile = true;
  r.colourFlags = colour;
  r.tintCb = tintCb;
  r.tintCr = tintCr;
  r.brightness = 0;
  // The save after a rotate/colour pass always resets the orientation.
  r.resetOrientation = true;
  return runSavePass(r, sink, errorCode);
}

}  // namespace fnw
