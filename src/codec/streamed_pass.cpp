#include "codec/streamed_pass.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "codec/entropy_decoder.h"
#include "codec/frame_writer.h"
#include "codec/marker_reader.h"
#include "codec/metadata_writer.h"
#include "codec/pass_destination.h"
#include "codec/reader_context.h"
#include "codec/row_pipeline.h"
#include "codec/scan_decoder.h"

namespace fnw {

namespace {

bool sameTables(const QuantTableSet& a, const QuantTableSet& b) {
  return a.defined == b.defined && a.values == b.values;
}

// What the rest of the stream could still change after the scan, and the
// pass has already written by then.
struct LeadingFacts {
  QuantTableSet quant;
  ColourType colour = ColourType::Unrecognised;
  std::size_t segments = 0;
  bool hasComment = false;

  static LeadingFacts of(const ReaderContext& ctx) {
    return {ctx.quant, decideColourType(ctx), ctx.kept.apps.size(), ctx.kept.hasComment};
  }
  bool operator==(const LeadingFacts& o) const {
    return sameTables(quant, o.quant) && colour == o.colour && segments == o.segments &&
           hasComment == o.hasComment;
  }
};

// One MCU row of every component, as wide as the whole-picture arrays.
bool allocateStrips(const FrameInfo& frame, std::vector<BlockArray>& strips) {
  strips.clear();
  strips.resize(frame.components.size());
  const bool single = frame.componentCount() == 1;
  for (std::size_t i = 0; i < frame.components.size(); ++i) {
    const FrameComponent& c = frame.components[i];
    if (!strips[i].allocate(frame.mcusPerRow * c.h, single ? 1 : c.v)) return false;
  }
  return true;
}

// Slots between decoding and coding: several when a second thread pays for
// itself, else one and no thread.
std::size_t pipelineDepth(const FrameInfo& frame) {
  constexpr long long kBlocksForTwoThreads = 1 << 14;
  long long blocks = 0;
  for (const FrameComponent& c : frame.components)
    blocks += static_cast<long long>(c.widthInBlocks) * c.heightInBlocks;
  return blocks >= kBlocksForTwoThreads && std::thread::hardware_concurrency() > 1 ? 4 : 1;
}

void swapStrips(RowStrips& a, RowStrips& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) std::swap(a[i], b[i]);
}

void clearStrips(std::vector<BlockArray>& strips) {
  for (BlockArray& s : strips) std::memset(s.coef.data(), 0, s.coef.size() * sizeof(int16_t));
}

// The scan being read row by row. Opening it again starts the same scan
// afresh, for the second walk of a pass with optimised tables. What the
// reading cost is added to `tally` when the source goes.
class RowSource {
 public:
  RowSource(const std::vector<uint8_t>& stream, MessageSink& sink, DecodeWork& tally)
      : ctx_(stream.data(), stream.size(), sink), decoder_(ctx_), tally_(tally) {}
  ~RowSource() { tally_ += ctx_.work; }
  RowSource(const RowSource&) = delete;
  RowSource& operator=(const RowSource&) = delete;

  // Reads up to the first scan; false unless it is the single sequential
  // scan of every component.
  bool open() {
    if (readMarkers(ctx_) != kMarkersScan || !validateFrame(ctx_)) return false;
    const FrameInfo& frame = ctx_.frame;
    if (frame.progressive || frame.arithmetic || frame.componentCount() < 1 ||
        ctx_.scan.count != frame.componentCount()) {
      return false;
    }
    std::vector<bool> seen;
    noteScanComponents(ctx_, seen);
    return checkQuantTablesDefined(ctx_, seen) && decoder_.startScan();
  }

  const ReaderContext& context() const { return ctx_; }
  int rows() const { return decoder_.mcuRows(); }

  bool decodeRow(int row, RowStrips& strips) {
    // Only non-zero coefficients are decoded, and rows after the end of the
    // data stay zero (mid-grey), as in a fresh whole-picture array.
    clearStrips(strips);
    if (dataEnded_) return true;
    const RowDecode r = decodeScanRows(ctx_, decoder_, strips, row, row + 1);
    dataEnded_ = r == RowDecode::DataEnded;
    return r != RowDecode::Failed;
  }

  // After the last row: the stream must end here, with nothing after the
  // scan that changes `before`.
  bool finish(const LeadingFacts& before) {
    decoder_.finishScan();
    // Another scan, or a fault after this one, is the whole-picture pass's.
    return readMarkers(ctx_) == kMarkersEnd && LeadingFacts::of(ctx_) == before;
  }

 private:
  ReaderContext ctx_;
  EntropyDecoder decoder_;
  DecodeWork& tally_;
  bool dataEnded_ = false;
};

bool runByRows(SaveRequest& request, const TransformHooks& hooks, CollectingSink& messages,
               OutputBuffer& out, KeptMarkerList& kept, int& readerCode) {
  OpenImage& image = *request.image;
  const std::vector<uint8_t>& stream = image.jpegBuffer;

  // Reader warnings never stop a pass (see the whole-picture pass).
  SilentSink readerSink;
  auto reader = std::make_unique<RowSource>(stream, readerSink, request.readWork);
  if (!reader->open()) return false;
  const ReaderContext& ctx = reader->context();
  const FrameInfo frame = ctx.frame;
  const LeadingFacts before = LeadingFacts::of(ctx);

  CoefficientImage source;
  source.frame = frame;
  source.quant = ctx.quant;
  source.colourType = before.colour;
  source.exif = ctx.exif;
  source.jfifSeen = ctx.jfifSeen;
  source.exifSeen = ctx.exifSeen;
  source.adobeSeen = ctx.adobeSeen;
  source.adobeTransform = ctx.adobeTransform;
  if (!allocateStrips(frame, source.planes)) return false;
  kept = request.factsFromStream ? ctx.kept : image.kept;

  TransformRequest transform;
  fillTransformRequest(request, transform);
  if (request.op == EditOp::CropWrite) {
    // A save of the whole picture moves no block: the crop step has nothing
    // to do. A real crop takes the whole-picture pass.
    const PixelRect whole{0, 0, frame.width, frame.height};
    if (!transform.rectangles.empty()) {
      const PixelRect& r = transform.rectangles.front();
      if (r.left != 0 || r.top != 0 || r.right != whole.right || r.bottom != whole.bottom) return false;
    }
    transform.op = EditOp::None;
    transform.rectangles.clear();
  }
  int code = 0;
  if (hooks.prepareDestination && !hooks.prepareDestination(source, transform, code)) return false;
  const ColourType colour = request.factsFromStream ? source.colourType : image.workingColourType;
  const QuantTableSet& quant = request.factsFromStream ? source.quant : image.quantWorking;
  EncodeJob job;
  if (!buildDestination(source, colour, quant, frame.width, frame.height, job, code)) return false;
  for (std::size_t i = 0; i < job.components.size(); ++i) job.components[i].blocks = &source.planes[i];
  if (hooks.adjustDestination && !hooks.adjustDestination(job, source, transform, code)) return false;
  for (const EncodeComponent& c : job.components) {
    if (c.blocks == nullptr) return false;
  }
  job.options.optimise = request.optimise;
  job.options.restartPerRow = request.restartPerRow;
  if (!checkEncodeJob(job, code)) return false;

  out.reserve(stream.size() + stream.size() / 8);
  writeFileHeader(out);
  MetadataOptions meta = metadataOptions(request, job);
  // Only a left-right mirror comes this way: its thumbnail is mirrored, and
  // no new one is ever made from a picture this pass never holds whole.
  ThumbnailPlan thumbnail;
  thumbnail.change = thumbnailChangeOf(request, frame.width, frame.height);
  thumbnail.turn = request.op;
  if (thumbnail.change == ThumbnailChange::Remake) return false;
  armThumbnail(hooks, thumbnail, meta);
  if (!writeMetadata(kept, meta, messages, out, code)) return false;
  SequentialRowWriter writer(job, out);
  if (!writer.prepare(code) || writer.mcuRows() != reader->rows()) return false;

  // Two threads pay off from about a megapixel on; a small picture is done
  // before a thread would have started.
  std::vector<RowStrips> slots(pipelineDepth(frame));
  for (RowStrips& slot : slots) {
    if (!allocateStrips(frame, slot)) return false;
  }
  auto decodeRow = [&reader](int row, RowStrips& strips) { return reader->decodeRow(row, strips); };
  // The operation and the encoder work on the arrays of source.planes,
  // which the destination's components point at: the row's strips trade
  // places with them (the arrays, not the vector holding them).
  auto transformRow = [&](RowStrips& strips, MessageSink& sink, auto then) {
    swapStrips(source.planes, strips);
    bool ok = !hooks.applyTransform || hooks.applyTransform(job, source, transform, sink, code);
    ok = ok && then();
    swapStrips(source.planes, strips);
    return ok;
  };

  if (job.options.optimise) {
    // The tables come from statistics of every row, so the scan is read
    // twice; the operation's messages count once.
    CollectingSink firstWalk;
    auto countRow = [&](int row, RowStrips& strips) {
      return transformRow(strips, firstWalk, [&] { return writer.countRows(row, row + 1, code); });
    };
    if (!pipelineRows(writer.mcuRows(), slots, decodeRow, countRow) || !reader->finish(before)) {
      return false;
    }
    reader = std::make_unique<RowSource>(stream, readerSink, request.readWork);
    if (!reader->open() || reader->rows() != writer.mcuRows()) return false;
  }
  if (!writer.begin(code)) return false;
  auto codeRow = [&](int row, RowStrips& strips) {
    return transformRow(strips, messages, [&] { return writer.writeRows(row, row + 1, code); });
  };
  if (!pipelineRows(writer.mcuRows(), slots, decodeRow, codeRow) || !reader->finish(before)) {
    return false;
  }
  // The whole stream has been read: whatever the reader noted is a warning.
  readerCode = reader->context().errorCode;
  return writer.finish(code);
}

}  // namespace

bool rowsMaySuffice(const SaveRequest& request) {
  const bool wholeSave =
      request.op == EditOp::CropWrite && !request.fixedSize && request.rectangles.size() <= 1;
  // A pass that only shows its coefficients to the caller needs them whole.
  return request.byRows && !request.inspect &&
         (request.op == EditOp::None || request.op == EditOp::MirrorHorizontal || wholeSave) &&
         request.colourFlags == ColourFlags::None && !request.progressive;
}

bool transcodeByRows(SaveRequest& request, const TransformHooks& hooks, MessageSink& sink,
                     OutputBuffer& out) {
  if (!rowsMaySuffice(request) || request.image == nullptr) return false;
  CollectingSink messages(sink.mode());
  KeptMarkerList kept;
  int readerCode = 0;
  bool done = false;
  try {
    done = runByRows(request, hooks, messages, out, kept, readerCode);
  } catch (const std::bad_alloc&) {
    done = false;
  } catch (const std::length_error&) {
    done = false;
  }
  if (!done) {
    out = OutputBuffer();
    return false;
  }
  // In the order of the whole-picture pass: the source's warning as it is
  // read, then the messages of writing.
  tellReaderWarning(request, readerCode, sink);
  for (const std::string& m : messages.messages) sink.report(std::string_view(m));
  if (!request.factsFromStream) request.image->kept = std::move(kept);
  return true;
}

}  // namespace fnw
