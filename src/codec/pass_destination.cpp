/*
 * Turns a save request into what one pass needs: the encode job's frame layout taken from the
 * source coefficients, the transform request, the metadata options, and the thumbnail decision
 * with its hook. tellReaderWarning uses a flag shared through the request to report the reader's
 * code at most once.
 */
#include "codec/pass_destination.h"

#include "codec/save_driver.h"
#include "platform/local_time.h"

namespace fnw {

namespace {

// Huffman table number (DC and AC alike) of a destination component in the
// layout of its colour space: luminance-like components code with tables 0,
// chrominance with tables 1. False for a colour space the writer cannot name.
bool layoutTable(ColourType colour, int index, int& table) {
  switch (colour) {
    case ColourType::YCbCr:
    case ColourType::YCCK:
      // Components 1 and 2 use tables 1, and components 0 and 3 use tables 0: for YCCK the indices
      // 0, 1, 2, 3 give 0, 1, 1, 0.
      table = (index == 1 || index == 2) ? 1 : 0;
      return true;
    case ColourType::Grey:
    case ColourType::RGB:
    case ColourType::CMYK:
    case ColourType::Unrecognised:
      table = 0;
      return true;
  }
  return false;
}

}  // namespace

bool buildDestination(const CoefficientImage& source, ColourType colour,
                      const QuantTableSet& quant, int width, int height, EncodeJob& job,
                      int& errorCode) {
  const int count = source.frame.componentCount();
  // The comma expression sets errorCode and returns false.
  if (count < 1 || count > kMaxComponents) return errorCode = kErrComponentCount, false;
  job.width = width;
  job.height = height;
  job.precision = source.frame.precision;
  job.colourSpace = colour;
  job.quant = quant;
  // Cleared so that a reused job keeps no components from an earlier pass.
  job.components.clear();
  for (int i = 0; i < count; ++i) {
    const FrameComponent& fc = source.frame.components[i];
    // QuantTableSet holds four tables, so only numbers 0 to 3 can index it.
    if (fc.quantTable < 0 || fc.quantTable > 3) return errorCode = kErrQuantTableNumber, false;
    EncodeComponent c;
    c.id = fc.id;
    c.h = fc.h;
    c.v = fc.v;
    c.quantTable = fc.quantTable;
    int table = 0;
    if (!layoutTable(colour, i, table)) return errorCode = kErrColourSpace, false;
    c.dcTable = c.acTable = table;
    job.components.push_back(c);
  }
  return true;
}

void fillTransformRequest(const SaveRequest& r, TransformRequest& t) {
  t.op = r.op;
  t.colourFlags = r.colourFlags;
  t.tintCb = r.tintCb;
  t.tintCr = r.tintCr;
  t.brightness = r.brightness;
  t.brightnessState = r.brightnessState;
  t.background = r.background;
  t.pixelImages = r.pixelImages;
  t.rectangles = r.rectangles;
  t.transparentColour = r.transparentColour;
  t.marginColour = r.marginColour;
  t.fixedSize = r.fixedSize;
  t.fixedWidth = r.fixedWidth;
  t.fixedHeight = r.fixedHeight;
  t.rebuilt = r.rebuilt;
}

MetadataOptions metadataOptions(const SaveRequest& request, const EncodeJob& job) {
  MetadataOptions meta;
  meta.keepComment = request.keepComment;
  meta.keepExif = request.keepExif;
  meta.keepOther = request.keepOther;
  meta.keepIcc = request.keepIcc;
  meta.resetOrientation = request.resetOrientation;
  meta.outputColour = job.colourSpace;
  meta.width = job.width;
  meta.height = job.height;
  // A request clock gives the Exif date; without one, the local time now is used.
  meta.now = request.clock ? request.clock() : platform::localNow();
  return meta;
}

ThumbnailChange thumbnailChangeOf(const SaveRequest& request, int sourceWidth, int sourceHeight) {
  // Without Exif, no thumbnail is written, and keepThumbnail asks for the old one unchanged.
  if (!request.keepExif || request.keepThumbnail) return ThumbnailChange::Keep;
  // Every colour step, brightness included, changes what the picture shows.
  if (request.colourFlags != ColourFlags::None) return ThumbnailChange::Remake;
  switch (request.op) {
    case EditOp::None:
      return ThumbnailChange::Keep;
    case EditOp::PastePixels:
      return ThumbnailChange::Remake;
    case EditOp::CropWrite: {
      if (request.fixedSize) return ThumbnailChange::Remake;
      // Only the first rectangle is looked at. For a 640x480 source, the rectangle (0, 0, 640,
      // 480) keeps the thumbnail and any other remakes it.
      if (request.rectangles.empty()) return ThumbnailChange::Keep;
      const PixelRect& r = request.rectangles.front();
      const bool whole =
          r.left == 0 && r.top == 0 && r.right == sourceWidth && r.bottom == sourceHeight;
      return whole ? ThumbnailChange::Keep : ThumbnailChange::Remake;
    }
    default:
      // The seven turns and mirrors. Their trimmed edge of at most one MCU
      // is not worth a new thumbnail: the turned old one shows the picture.
      return ThumbnailChange::Turn;
  }
}

void armThumbnail(const TransformHooks& hooks, const ThumbnailPlan& plan, MetadataOptions& meta) {
  // Keep, or no hook, leaves meta.remakeThumbnail empty; withRemadeThumbnail then returns false
  // and the Exif block is written as it is.
  if (plan.change == ThumbnailChange::Keep || hooks.remakeThumbnail == nullptr) return;
  auto remake = hooks.remakeThumbnail;
  // `plan` is captured by reference, so it must live as long as meta.remakeThumbnail may be
  // called.
  meta.remakeThumbnail = [remake, &plan](const uint8_t* old, std::size_t size, int attempt,
                                          std::vector<uint8_t>& fresh) {
    return remake(old, size, plan, attempt, fresh);
  };
}

void tellReaderWarning(SaveRequest& request, int readerCode, MessageSink& sink) {
  if (request.readerWarningUntold == nullptr || !*request.readerWarningUntold) return;
  *request.readerWarningUntold = false;
  if (readerCode != 0) sink.report(readerCode);
}

}  // namespace fnw
