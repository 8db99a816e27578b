#include "codec/save_driver.h"

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "codec/coefficient_reader.h"
#include "codec/frame_writer.h"
#include "codec/metadata_writer.h"
#include "codec/output_buffer.h"
#include "codec/pass_destination.h"
#include "codec/streamed_pass.h"
#include "platform/file_io.h"
#include "platform/memory.h"
#include "res/string_table.h"

namespace fnw {

namespace {

// A tint of a greyscale picture needs colour components to carry the tint:
// two all-zero chrominance planes join the luminance one. False when there
// is no memory for them.
bool addTintPlanes(CoefficientImage& source) {
  if (source.frame.componentCount() != 1 || source.planes.size() != 1) return true;
  // Sizes copied out: adding planes moves the vector's elements.
  const int wide = source.planes[0].blocksWide;
  const int high = source.planes[0].blocksHigh;
  for (uint8_t id : {uint8_t{2}, uint8_t{3}}) {
    FrameComponent c = source.frame.components[0];
    c.id = id;
    c.index = source.frame.componentCount();
    c.h = c.v = 1;
    c.quantTable = 1;
    c.dcTable = c.acTable = 1;
    source.frame.components.push_back(c);
    BlockArray plane;
    if (!plane.allocate(wide, high)) return false;
    source.planes.push_back(std::move(plane));
  }
  return true;
}

void reportCode(MessageSink& sink, int code) {
  char text[64];
  std::snprintf(text, sizeof text, "変換エラー：%d", code);
  sink.report(std::string_view(text));
}

void reportWriteFailure(MessageSink& sink, const std::string& detail) {
  std::string text(stringText(msg::kCannotWrite));
  if (!detail.empty()) text += "\n" + detail;
  sink.report(text);
}

// The file a pass streams its output into.
struct FileSink final : ByteSink {
  explicit FileSink(platform::AtomicFileWriter& f) : file(f) {}
  bool write(const uint8_t* data, std::size_t size) override { return file.write(data, size); }
  platform::AtomicFileWriter& file;
};

// Everything between reading the source and holding the finished stream.
// Returns the pass code (0 on success).
int transcode(SaveRequest& request, const TransformHooks& hooks, MessageSink& sink,
              OutputBuffer& out) {
  const bool releaseStream =
      request.releaseStream && (request.op == EditOp::CropWrite || request.writeFile);
  {
    // The pass by rows may still give way to the whole-picture pass at its
    // very end, so its stream is held until it is done, never drained early.
    OutputBuffer rows;
    if (transcodeByRows(request, hooks, sink, rows)) {
      if (releaseStream) std::vector<uint8_t>().swap(request.image->jpegBuffer);
      if (out.draining()) {
        out.append(rows.bytes().data(), rows.size());
      } else {
        out = std::move(rows);
      }
      return 0;
    }
  }

  OpenImage& image = *request.image;
  const std::vector<uint8_t>& stream = image.jpegBuffer;

  // The reader's messages belong to display decodes; a pass reports its own
  // code instead, and reader warnings do not stop it (the warning of a stream
  // that was never decoded for display is told once, below).
  SilentSink readerSink;
  CoefficientImage source;
  // A stream the caller drops after the pass gives its pages back as they
  // are decoded, so that it does not sit beside the finished coefficients.
  std::function<void(std::size_t)> consumed;
  std::size_t discarded = 0;
  if (releaseStream) {
    consumed = [&stream, &discarded](std::size_t upTo) {
      constexpr std::size_t kStep = 1 << 20;  // a system call per megabyte at most
      if (upTo < discarded + kStep || upTo > stream.size()) return;
      platform::discardPages(stream.data() + discarded, upTo - discarded);
      discarded = upTo;
    };
  }
  const bool read =
      readCoefficients(stream.data(), stream.size(), readerSink, source, std::move(consumed));
  request.readWork += source.work;
  const std::size_t inputSize = stream.size();
  // Part of it may be gone already: the stream goes whatever the outcome.
  if (releaseStream) std::vector<uint8_t>().swap(image.jpegBuffer);
  if (!read) {
    return source.outOfMemory ? kErrOutOfMemory
                              : passCodeForReadFailure(source.errorCode, source.frame);
  }
  // A read that succeeded leaves only warnings in the reader's code.
  tellReaderWarning(request, source.errorCode, sink);
  if (source.frame.arithmetic) return kErrArithmetic;
  if (source.planes.size() != source.frame.components.size()) return kErrMissingBlocks;

  TransformRequest transform;
  fillTransformRequest(request, transform);
  int width = source.frame.width;
  int height = source.frame.height;
  if (request.op == EditOp::CropWrite) {
    // A save without a crop rectangle keeps the whole picture.
    if (transform.rectangles.empty()) transform.rectangles.push_back({0, 0, width, height});
    width = transform.rectangles.front().width();
    height = transform.rectangles.front().height();
    if (request.fixedSize) {
      width = request.fixedWidth;
      height = request.fixedHeight;
    }
  }
  if (hasFlag(request.colourFlags, ColourFlags::Tint) && !addTintPlanes(source))
    return kErrOutOfMemory;

  int code = 0;
  // A step that fails must never pass for a success, even when it forgot to
  // say why: it then gets the code of its most likely cause.
  auto failed = [&code](int likely) { return code != 0 ? code : likely; };
  if (hooks.prepareDestination && !hooks.prepareDestination(source, transform, code)) {
    return failed(kErrOutOfMemory);
  }

  const ColourType colour = request.factsFromStream ? source.colourType : image.workingColourType;
  const QuantTableSet& quant = request.factsFromStream ? source.quant : image.quantWorking;
  EncodeJob job;
  if (!buildDestination(source, colour, quant, width, height, job, code)) return failed(kErrColourSpace);
  for (std::size_t i = 0; i < job.components.size(); ++i) job.components[i].blocks = &source.planes[i];
  if (hooks.adjustDestination && !hooks.adjustDestination(job, source, transform, code)) {
    return failed(kErrMissingBlocks);
  }
  for (const EncodeComponent& c : job.components) {
    if (c.blocks == nullptr) return kErrMissingBlocks;
  }

  job.options.optimise = request.optimise;
  job.options.progressive = request.progressive;
  job.options.successive = request.successive;
  job.options.restartPerRow = request.restartPerRow;

  if (request.inspect) {
    if (!checkEncodeJob(job, code)) return failed(kErrEmptyFrame);
    if (hooks.applyTransform && !hooks.applyTransform(job, source, transform, sink, code)) {
      return failed(kErrMissingBlocks);
    }
    return request.inspect(job) ? 0 : kErrEncodeRow;
  }

  out.reserve(2 * inputSize);
  if (!checkEncodeJob(job, code)) return failed(kErrEmptyFrame);

  // The operations run before the metadata is written, so that a thumbnail
  // made anew shows the picture as it is written.
  if (hooks.applyTransform && !hooks.applyTransform(job, source, transform, sink, code)) {
    return failed(kErrMissingBlocks);
  }
  writeFileHeader(out);
  MetadataOptions meta = metadataOptions(request, job);
  ThumbnailPlan thumbnail;
  thumbnail.change = thumbnailChangeOf(request, source.frame.width, source.frame.height);
  thumbnail.turn = request.op;
  thumbnail.picture = &job;
  armThumbnail(hooks, thumbnail, meta);
  KeptMarkerList& kept = request.factsFromStream ? source.kept : image.kept;
  if (!writeMetadata(kept, meta, sink, out, code)) return failed(kErrSegmentTooLong);

  if (!writeFrameAndScans(job, out, code)) return failed(kErrEncodeRow);
  return 0;
}

}  // namespace

int passCodeForReadFailure(int readerCode, const FrameInfo& frame) {
  switch (frame.sofMarker) {
    case 0xC3: case 0xC5: case 0xC6: case 0xC7: case 0xC8:
    case 0xCB: case 0xCD: case 0xCE: case 0xCF:
      return 35;
    case 0xC9: case 0xCA:
      return kErrArithmetic;
    default:
      break;
  }
  // The reader gives a doubled SOI and a doubled SOF the same code; a frame
  // read before the fault tells the likelier one.
  const bool frameRead = frame.sofMarker != 0;
  switch (readerCode) {
    case 0: return frameRead ? 34 : kErrNoScanHeader;  // the header ended without a scan
    case 256: return 31;  // no SOI at the start
    case 241: return frameRead ? 33 : 36;
    case 244: return 37;  // SOS before SOF
    case 257: return 38;  // unknown marker
    case 242: return 18;  // zero size or no components
    case 243: case 245: case 249: case 251: case 252: return 7;  // segment length
    case 246: return 2;   // scan names a missing component
    case 247: return 4;   // bad Huffman table
    case 248: case 226: return 16;
    case 250: case 239: return kErrQuantTableNumber;
    case 234: return 23;
    case 235: return 9;
    case 236: return kErrComponentCount;
    case 232: case 237: return 11;
    case 229: return 10;
    case 240: return 19;
    case 213: return 32;
    default: return kErrNoScanHeader;
  }
}

bool runPass(SaveRequest& request, const TransformHooks& hooks, MessageSink& sink,
             int* errorCode) {
  if (errorCode) *errorCode = 0;
  request.readWork = DecodeWork{};
  if (request.image == nullptr || request.image->jpegBuffer.empty()) return false;

  const bool toFile =
      !request.inspect && (request.op == EditOp::CropWrite || request.writeFile);
  if (toFile) {
    if (request.path.empty()) {
      reportWriteFailure(sink, "no output file named");
      return false;
    }
    // The input may be reached by another spelling or a link; compare files.
    if (!request.sourcePath.empty() && platform::sameFile(request.path, request.sourcePath)) {
      sink.report(msg::kOverwriteInput);
      return false;
    }
  }

  // A pass to a file streams its output into a temporary file as it goes,
  // so that the whole new stream is never held; a failed pass removes it.
  platform::AtomicFileWriter file;
  FileSink fileSink{file};
  OutputBuffer out;
  if (toFile) {
    std::string detail;
    if (!file.open(request.path, &detail)) {
      reportWriteFailure(sink, detail);
      return false;
    }
    out.drainTo(&fileSink, request.outputChunkBytes);
  }

  int code = 0;
  try {
    code = transcode(request, hooks, sink, out);
  } catch (const std::bad_alloc&) {
    code = kErrOutOfMemory;
  } catch (const std::length_error&) {
    code = kErrOutOfMemory;
  }
  if (code != 0) {
    file.abort();
    if (errorCode) *errorCode = code;
    reportCode(sink, code);
    return false;
  }

  if (toFile) {
    const std::vector<uint8_t>& trailer = request.image->trailer;
    if (request.keepOther && request.keepTrailer && !trailer.empty()) {
      out.append(trailer.data(), trailer.size());
    }
    out.drain();
    std::string detail;
    if (!file.commit(&detail)) {
      reportWriteFailure(sink, detail);
      return false;
    }
    return true;
  }
  if (request.inspect) return true;  // nothing was written
  // The document keeps exactly the stream; trimming the spare capacity is a
  // courtesy that may fail without harm.
  std::vector<uint8_t> stream = out.take();
  try {
    stream.shrink_to_fit();
  } catch (const std::bad_alloc&) {
  }
  request.image->jpegBuffer = std::move(stream);
  return true;
}

}  // namespace fnw
