// The record of one save pass: what the caller wants done to the open
// picture and how the new stream is to be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codec/decode_work.h"
#include "codec/open_image.h"
#include "codec/output_buffer.h"
#include "codec/pixel_image.h"
#include "platform/local_time.h"

namespace fnw {

// The brightness copy a document keeps between passes (defined with the
// colour operations).
struct BrightnessState;
// The destination of a pass as it would go to the encoder (frame_writer.h).
struct EncodeJob;

// The blocks a pass rebuilt from pixels (a paste, the date, filled holes), per
// destination component on its block grid: everything else a pass does moves
// or changes coefficients by rule, but these are re-encoded, so a check of a
// saved file must let them differ.
struct RebuiltBlocks {
  struct Plane {
    int wide = 0;
    int high = 0;
    std::vector<uint8_t> marks;  // row-major, 1 where rebuilt
  };
  std::vector<Plane> planes;

  void mark(std::size_t component, int row, int col, int wide, int high) {
    if (planes.size() <= component) planes.resize(component + 1);
    Plane& p = planes[component];
    if (p.marks.empty()) {
      p.wide = wide;
      p.high = high;
      p.marks.assign(static_cast<std::size_t>(wide) * static_cast<std::size_t>(high), 0);
    }
    if (row < 0 || col < 0 || row >= p.high || col >= p.wide) return;
    p.marks[static_cast<std::size_t>(row) * static_cast<std::size_t>(p.wide) + col] = 1;
  }
  bool empty() const {
    for (const Plane& p : planes)
      for (uint8_t m : p.marks)
        if (m) return false;
    return true;
  }
};

// The operation of a pass. The values are the ones the settings, the batch
// log and the dialogs use, so they are fixed.
enum class EditOp : int32_t {
  None = 0,              // no geometric change; only the colour flags apply
  CropWrite = 1,         // crop to a rectangle and write a file
  PastePixels = 2,       // paste pixel images by re-encoding the touched blocks
  Rotate90 = 3,          // clockwise
  Rotate180 = 4,
  Rotate270 = 5,         // clockwise (90 counter-clockwise)
  MirrorHorizontal = 6,  // left-right
  MirrorVertical = 7,    // top-bottom
  Transpose = 8,         // across the top-left to bottom-right diagonal
  Transverse = 9,        // across the top-right to bottom-left diagonal
};

// Colour changes of a pass; any combination.
enum class ColourFlags : uint32_t {
  None = 0,
  Invert = 1,
  Grey = 2,
  Tint = 4,
  Brightness = 8,
};
constexpr ColourFlags operator|(ColourFlags a, ColourFlags b) {
  return static_cast<ColourFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool hasFlag(ColourFlags set, ColourFlags flag) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) != 0;
}

// A rectangle in picture pixels; right and bottom are exclusive.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const PixelRect&) const = default;
};

struct SaveRequest {
  // The document: its stream (replaced by in-memory passes), its working
  // quantisation tables and colour type, and its kept metadata segments
  // (which a pass may extend with a JFIF or Adobe segment and whose Exif
  // block it brings up to date).
  OpenImage* image = nullptr;
  // Output file of EditOp::CropWrite.
  std::string path;
  EditOp op = EditOp::None;
  // Write the result of any other op to `path` too, leaving the document's
  // stream alone: the last edit and the save in one pass, for callers that
  // would otherwise save right after an in-memory edit.
  bool writeFile = false;

  bool optimise = false;
  bool progressive = false;    // progressive output always optimises
  bool restartPerRow = false;  // a restart marker after every MCU row
  bool successive = true;      // progressive YCbCr scans use successive approximation

  bool keepComment = true;
  bool keepExif = true;
  bool keepOther = true;  // the other APPn segments
  // Keep the ICC profile even when the other segments go: dropping it
  // changes how the picture looks, so the command line can keep it alone.
  bool keepIcc = false;
  // Carry the Exif thumbnail over as it was, even when the picture is
  // turned or changed (the user's KeepThumbnail). Otherwise it follows the
  // picture.
  bool keepThumbnail = false;
  // A pass to a file writes the bytes the source had after its end of image
  // (image->trailer) after the new picture when other data is kept. Split
  // pieces are parts of the picture and never carry them.
  bool keepTrailer = true;

  ColourFlags colourFlags = ColourFlags::None;
  int tintCb = 0;  // -128..127
  int tintCr = 0;
  int brightness = 0;
  // Where a brightness begin keeps the luma DC values and where shifts and the
  // cancel read them; the document's.
  BrightnessState* brightnessState = nullptr;

  // Pixel edits: the document's decoded picture and the images laid over it,
  // one per rectangle. For EditOp::CropWrite the first rectangle is the crop.
  const PixelImage* background = nullptr;
  const std::vector<PixelImage>* pixelImages = nullptr;
  std::vector<PixelRect> rectangles;
  uint32_t transparentColour = 0;

  bool resetOrientation = false;  // write Exif orientation 1

  bool fixedSize = false;
  int fixedWidth = 0;   // 1..30000
  int fixedHeight = 0;
  uint32_t marginColour = 0xFFFFFF;  // 0x00BBGGRR

  // The file the document was opened from. A pass never writes onto it,
  // whatever spelling or link leads there; empty when the stream has no file.
  std::string sourcePath;
  // Take the quantisation tables, the colour type and the metadata segments
  // from the stream itself instead of from the document's decoded facts. For
  // callers that hold a stream they have not decoded for display (the
  // command-line tool); the document's kept list is then left alone.
  bool factsFromStream = false;
  // A stream that no display decode has read yet: nobody has told the user
  // what the reader found wrong with it (a scan cut short, bytes skipped
  // between segments). While this points at true, the pass reports the
  // reader's warning as soon as it has read the source, and sets it false, so
  // that the warning is told once however many passes read the same stream.
  // Unset (or false), the pass keeps the reader's warnings to itself.
  bool* readerWarningUntold = nullptr;
  // The caller has no further use for the document's stream (the
  // command-line tool and the batch, whose save is the last step for a
  // file): a pass writing a file frees the stream once the coefficients are
  // read, so that it and the whole-picture coefficients are never held
  // together. Once the pass has read it, the document is left without a
  // stream, whatever the outcome.
  bool releaseStream = false;
  // Let the pass run an MCU row at a time when the source and the request
  // allow it (see streamed_pass.h); the result is the same either way, and
  // false, which forces the whole-picture way, lets tests and benchmarks
  // compare the two.
  bool byRows = true;
  // Time stamped into the Exif date; the system clock when not set.
  platform::Clock clock = nullptr;
  // A pass to a file hands its output to the file in pieces of about this
  // many bytes instead of holding it whole.
  std::size_t outputChunkBytes = OutputBuffer::kDefaultDrainThreshold;

  // Given, the pass writes nothing: once the operations are done it hands the
  // destination (frame, tables and block arrays) to this and the document's
  // stream stays as it was. The answer is the pass's success. A check of a
  // saved file runs the same edits this way and compares the blocks in place.
  std::function<bool(const EncodeJob&)> inspect;
  // Given, the paste step records here the blocks it rebuilt from pixels.
  RebuiltBlocks* rebuilt = nullptr;

  // Filled in by the pass: the decoding its reading of the stream did (every
  // read of it when a pass reads it twice), also when the pass failed.
  DecodeWork readWork;
};

}  // namespace fnw
