// The open picture as the shell, the batch and the command-line tool work on
// it: the stream and its facts, the path it came from, and the little state
// that lives between passes (the rotated flag and the brightness copy). Every
// edit is one in-memory pass followed by a new decode; saving is one pass
// that writes a file and leaves the document alone.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "codec/message_sink.h"
#include "codec/open_image.h"
#include "codec/save_request.h"
#include "ops/colour_ops.h"

namespace fnw {

struct Document {
  OpenImage image;
  std::string path;  // the file the picture came from; empty when none
  // Set after a rotate/colour pass and its decode; cleared by every open and
  // re-decode, so it lasts until the next pass. While set, that pass writes
  // Exif orientation 1: the picture was turned by hand since it was decoded.
  bool rotated = false;
  // The luma DC values kept by a brightness "begin".
  BrightnessState brightness;
  // Without a display decode (the command-line tool, the batch), the facts a
  // pass needs come from the stream itself and no bitmap is made; the header
  // facts (size, MCU, colour type, Exif) are still read.
  bool displayDecode = true;
  // The stream came from disk without a display decode, so the reader's
  // warnings about it (a truncated scan, bytes skipped between segments)
  // have reached nobody yet: the first pass that reads it tells them. A
  // display decode tells them itself.
  bool readerWarningUntold = false;
  // Given, each in-memory pass adds the blocks it rebuilt from pixels here
  // (see RebuiltBlocks); a check of the saved file needs them.
  RebuiltBlocks* rebuilt = nullptr;
  // The user's KeepThumbnail: every pass on this document carries the Exif
  // thumbnail over as it was instead of turning or remaking it.
  bool keepThumbnail = false;

  bool hasPicture() const { return !image.jpegBuffer.empty() && image.width > 0; }
};

// Opens `path` (the whole file plus FF D9) and decodes it as displayDecode
// asks. Clears the rotated flag. False with the message sent when the file
// cannot be read or decoded. The reader's warnings reach the sink once per
// file: from the display decode, or else from the first pass that reads the
// stream.
bool openDocument(Document& doc, const std::string& path, MessageSink& sink);

// Decodes the current stream again after an in-memory pass. Clears the
// rotated flag.
bool redecodeDocument(Document& doc, MessageSink& sink);

// Drops every edit: reads the file again from disk.
bool resetDocument(Document& doc, MessageSink& sink);

// One in-memory pass with `request` (op, colour flags, tints, brightness,
// pixel inputs); the document's stream, table and metadata fields are filled
// in here, and the request is written as every in-memory pass is written
// (baseline, standard tables, no restarts, all metadata), resetting the Exif
// orientation when `resetOrientationSetting` is on or the rotated flag is
// set. On success the stream is replaced and decoded again. On failure the
// document is unchanged and "変換エラー：%d" has gone to the sink; `errorCode`
// receives the pass code.
bool runInMemoryPass(Document& doc, SaveRequest request, bool resetOrientationSetting,
                     MessageSink& sink, int* errorCode = nullptr);

// The rotate/colour command: the picture chosen in the dialog (0..7, the
// orientation pictures) with its colour flags (invert, grey, tint). Nothing to
// do (unchanged, no colour) succeeds without a pass. On success the rotated
// flag is set.
bool rotateColour(Document& doc, int choice, ColourFlags colour, int tintCb, int tintCr,
                  bool resetOrientationSetting, MessageSink& sink, int* errorCode = nullptr);

// The brightness protocol: begin (keep the luma DC values), shift by `levels`
// relative to the state at begin, cancel (back to that state). Offered for
// YCbCr and greyscale pictures only; others return false without a pass.
bool brightnessBegin(Document& doc, MessageSink& sink, int* errorCode = nullptr);
bool brightnessShift(Document& doc, int levels, MessageSink& sink, int* errorCode = nullptr);
bool brightnessCancel(Document& doc, MessageSink& sink, int* errorCode = nullptr);
// The slider's range for the picture's luma DC extremes (reads the
// coefficients when the document has no display decode).
BrightnessRange brightnessRange(const Document& doc);

// What the save dialog (or the batch, or the command line) asks of a file.
struct SaveOptions {
  bool optimise = false;
  bool progressive = false;
  bool restartPerRow = false;
  bool successive = true;
  bool keepComment = true;
  bool keepExif = true;
  bool keepOther = true;
  bool keepIcc = false;  // the ICC profile even without the other segments
  bool resetOrientationSetting = false;  // ResetExifOrient
  bool hasCrop = false;                  // else the whole picture
  PixelRect crop;
  bool fixedSize = false;
  int fixedWidth = 0;
  int fixedHeight = 0;
  uint32_t marginColour = 0xFFFFFF;
  // The save is the last thing done with the document: its stream may be
  // freed during the pass (see SaveRequest::releaseStream).
  bool releaseStream = false;
  // Given, the save writes no file and hands its coefficients to this instead
  // (see SaveRequest::inspect); the check of a saved file runs it so.
  std::function<bool(const EncodeJob&)> inspect;
};

// The request of a pass that writes the document to `outPath` with the
// options (split output sets the op's rectangle per piece).
SaveRequest fileSaveRequest(Document& doc, const std::string& outPath, const SaveOptions& options);

// Writes the picture with its edits to `outPath`; never onto the document's
// own file (message 222). The document is left as it was.
bool saveDocument(Document& doc, const std::string& outPath, const SaveOptions& options,
                  MessageSink& sink, int* errorCode = nullptr);

// rotateColour followed by saveDocument, in one pass when it can (no crop, no
// fixed size): the same file, half the work. The document is left as it was.
bool rotateColourAndSave(Document& doc, int choice, ColourFlags colour, int tintCb, int tintCr,
                         const std::string& outPath, const SaveOptions& options,
                         MessageSink& sink, int* errorCode = nullptr);

}  // namespace fnw
