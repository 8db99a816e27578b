#include "codec/decode_stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "codec/colour_convert.h"
#include "codec/entropy_decoder.h"
#include "codec/idct.h"
#include "codec/marker_reader.h"
#include "codec/scan_decoder.h"
#include "codec/upsample.h"
#include "res/string_table.h"

namespace fnw {
namespace {

enum class Upsampler { None, H2V1Smooth, H1V2Smooth, H2V2Smooth, Replicate };

struct ComponentOutput {
  int rh = 1;  // Hmax / H
  int rv = 1;  // Vmax / V
  Upsampler kind = Upsampler::None;
  int rowsPerImcu = 8;      // sample rows of one iMCU row (8 x V)
  std::size_t stride = 0;   // bytes per sample row (blocks per row x 8)
  std::array<std::vector<uint8_t>, 2> rows;  // two iMCU rows, alternating
  std::vector<uint8_t> above;  // last sample row of the iMCU row before
  std::vector<uint8_t> work;   // one upsampled row
  QuantValues quant{};
};

class Decoder {
 public:
  Decoder(ReaderContext& ctx, const ThumbnailRequest* thumb, DecodeOutput& out)
      : ctx_(ctx), frame_(ctx.frame), thumb_(thumb), out_(out), entropy_(ctx) {}

  bool run();

 private:
  bool setUpComponents();
  bool setUpThumbnail();
  bool produceImcuRow(int m);
  void emitImcuRow(int m, bool haveNext);
  void inverseDctBlock(int comp, const int16_t* coef, int m, int blockRow, int blockCol);
  const uint8_t* componentRow(int comp, int m, int yLocal, bool haveNext);

  ReaderContext& ctx_;
  FrameInfo& frame_;
  const ThumbnailRequest* thumb_;
  DecodeOutput& out_;
  EntropyDecoder entropy_;
  ColourType colour_ = ColourType::Unrecognised;
  bool multiScan_ = false;
  std::vector<BlockArray> planes_;
  std::vector<bool> seen_;
  std::vector<ComponentOutput> comps_;
  int firstComponent_ = 0;  // whose DC values make DcRange

  // Thumbnail state.
  std::vector<uint8_t> sampledCols_, sampledRows_, neededMcuCols_, neededMcuRows_;
  std::vector<int> colIndex_, rowIndex_;  // order of each sampled column / row
  ThumbnailOrientation orient_;
  int thumbW_ = 0, thumbH_ = 0;
  bool rowSkipping_ = false;
};

bool Decoder::setUpComponents() {
  comps_.assign(frame_.components.size(), {});
  for (std::size_t i = 0; i < frame_.components.size(); ++i) {
    const FrameComponent& c = frame_.components[i];
    ComponentOutput& o = comps_[i];
    if (frame_.hmax % c.h != 0 || frame_.vmax % c.v != 0) {
      ctx_.setError(msg::kUnsupportedSampling);
      return false;
    }
    o.rh = frame_.hmax / c.h;
    o.rv = frame_.vmax / c.v;
    bool smooth = thumb_ == nullptr;
    if (o.rh == 1 && o.rv == 1) o.kind = Upsampler::None;
    else if (smooth && o.rh == 2 && o.rv == 1 && c.sampleWidth > 2) o.kind = Upsampler::H2V1Smooth;
    else if (smooth && o.rh == 1 && o.rv == 2) o.kind = Upsampler::H1V2Smooth;
    else if (smooth && o.rh == 2 && o.rv == 2 && c.sampleWidth > 2) o.kind = Upsampler::H2V2Smooth;
    else o.kind = Upsampler::Replicate;
    o.rowsPerImcu = 8 * c.v;
    // Interleaved data covers whole MCUs; keep room for them.
    o.stride = static_cast<std::size_t>(frame_.mcusPerRow) * c.h * 8;
    try {
      for (auto& r : o.rows) r.assign(o.stride * static_cast<std::size_t>(o.rowsPerImcu), 0);
      o.above.assign(o.stride, 0);
      o.work.assign(static_cast<std::size_t>(frame_.mcusPerRow) * frame_.hmax * 8 + 16, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  return true;
}

bool Decoder::setUpThumbnail() {
  ThumbnailSize ts = thumbnailSize(frame_.width, frame_.height);
  sampledCols_ = sampledPositions(frame_.width, ts.width);
  sampledRows_ = sampledPositions(frame_.height, ts.height);
  neededMcuCols_.assign(static_cast<std::size_t>(frame_.width) / 8 + 2 + static_cast<std::size_t>(frame_.mcusPerRow), 0);
  neededMcuRows_.assign(static_cast<std::size_t>(frame_.mcuRows), 0);
  // The MCU column holding picture column i is i / MCU width.
  const int colsPerMcu = 8 * frame_.hmax;
  int mcuH = 8 * frame_.vmax;
  colIndex_.assign(static_cast<std::size_t>(frame_.width), -1);
  rowIndex_.assign(static_cast<std::size_t>(frame_.height), -1);
  int n = 0;
  for (int i = 0; i < frame_.width; ++i) {
    if (!sampledCols_[static_cast<std::size_t>(i)]) continue;
    colIndex_[static_cast<std::size_t>(i)] = n++;
    neededMcuCols_[static_cast<std::size_t>(i / colsPerMcu)] = 1;
  }
  thumbW_ = n;
  n = 0;
  for (int i = 0; i < frame_.height; ++i) {
    if (!sampledRows_[static_cast<std::size_t>(i)]) continue;
    rowIndex_[static_cast<std::size_t>(i)] = n++;
    neededMcuRows_[static_cast<std::size_t>(i / mcuH)] = 1;
  }
  thumbH_ = n;
  orient_ = thumb_->autoRotate ? thumbnailOrientation(ctx_.exif.orientation) : ThumbnailOrientation{};
  int bw = orient_.swapAxes ? thumbH_ : thumbW_;
  int bh = orient_.swapAxes ? thumbW_ : thumbH_;
  if (!out_.bitmap.allocate(bw, bh)) {
    ctx_.sink.report(msg::kOutOfMemory);
    return false;
  }
  rowSkipping_ = thumb_->useRowSkipping && !multiScan_ && ctx_.restartInterval != 0 &&
                 ctx_.restartInterval == entropy_.mcusPerRow() &&
                 ctx_.scan.count == frame_.componentCount();
  return true;
}

void Decoder::inverseDctBlock(int comp, const int16_t* coef, int m, int blockRow, int blockCol) {
  const FrameComponent& c = frame_.components[static_cast<std::size_t>(comp)];
  // Blocks of an edge MCU outside the component are not shown.
  if (blockCol >= c.widthInBlocks || blockRow >= c.heightInBlocks) return;
  ComponentOutput& o = comps_[static_cast<std::size_t>(comp)];
  if (comp == firstComponent_) {
    int v = coef[0] * o.quant[0];
    ctx_.dcRange.maximum = std::max(ctx_.dcRange.maximum, v);
    ctx_.dcRange.minimum = std::min(ctx_.dcRange.minimum, v);
  }
  int localRow = blockRow - m * c.v;
  uint8_t* dst = o.rows[static_cast<std::size_t>(m & 1)].data() + static_cast<std::size_t>(localRow) * 8 * o.stride +
                 static_cast<std::size_t>(blockCol) * 8;
  inverseDct(coef, o.quant.data(), dst, static_cast<std::ptrdiff_t>(o.stride));
}

bool Decoder::produceImcuRow(int m) {
  const bool thumbnail = thumb_ != nullptr;
  const bool rowNeeded = !thumbnail || neededMcuRows_[static_cast<std::size_t>(m)];
  if (multiScan_) {
    if (!rowNeeded) return true;
    ctx_.work.mcusWalked += static_cast<uint64_t>(frame_.mcusPerRow);
    for (std::size_t ci = 0; ci < frame_.components.size(); ++ci) {
      const FrameComponent& c = frame_.components[ci];
      for (int by = 0; by < c.v; ++by) {
        int row = m * c.v + by;
        for (int bx = 0; bx < c.widthInBlocks; ++bx) {
          if (thumbnail && !neededMcuCols_[static_cast<std::size_t>(bx / c.h)]) continue;
          inverseDctBlock(static_cast<int>(ci), planes_[ci].block(row, bx), m, row, bx);
        }
      }
    }
    return true;
  }

  const bool skip = !rowNeeded && rowSkipping_;
  // Once the scan's data has ended for good every later MCU is zero blocks,
  // which a thumbnail row nobody samples does not need walked.
  if (!rowNeeded && entropy_.scanDataEnded()) return true;
  alignas(16) static thread_local std::array<int16_t, 64 * kMaxBlocksInMcu> mcu;
  std::array<int16_t*, kMaxBlocksInMcu> ptrs{};
  for (int b = 0; b < kMaxBlocksInMcu; ++b) ptrs[static_cast<std::size_t>(b)] = mcu.data() + 64 * b;
  const int nBlocks = entropy_.blocksInMcu();

  if (!entropy_.interleaved()) {
    const int comp = entropy_.blockComponent(0);
    const FrameComponent& c = frame_.components[static_cast<std::size_t>(comp)];
    for (int by = 0; by < c.v; ++by) {
      int row = m * c.v + by;
      if (row >= c.heightInBlocks) break;
      for (int bx = 0; bx < c.widthInBlocks; ++bx) {
        ++ctx_.work.mcusWalked;
        std::memset(mcu.data(), 0, 64 * sizeof(int16_t));
        if (!entropy_.scanDataEnded() && !entropy_.decodeMcu(ptrs.data(), skip)) return false;
        if (!rowNeeded) continue;
        if (thumbnail && !neededMcuCols_[static_cast<std::size_t>(bx / c.h)]) continue;
        inverseDctBlock(comp, mcu.data(), m, row, bx);
      }
    }
    return true;
  }

  for (int mx = 0; mx < frame_.mcusPerRow; ++mx) {
    ++ctx_.work.mcusWalked;
    std::memset(mcu.data(), 0, static_cast<std::size_t>(64 * nBlocks) * sizeof(int16_t));
    if (!entropy_.scanDataEnded() && !entropy_.decodeMcu(ptrs.data(), skip)) return false;
    if (!rowNeeded) continue;
    if (thumbnail && !neededMcuCols_[static_cast<std::size_t>(mx)]) continue;
    int b = 0;
    for (int s = 0; s < ctx_.scan.count; ++s) {
      int comp = ctx_.scan.component[static_cast<std::size_t>(s)];
      const FrameComponent& c = frame_.components[static_cast<std::size_t>(comp)];
      for (int y = 0; y < c.v; ++y)
        for (int x = 0; x < c.h; ++x, ++b)
          inverseDctBlock(comp, mcu.data() + 64 * b, m, m * c.v + y, mx * c.h + x);
    }
  }
  return true;
}

// Sample row of component `comp` for picture row m * mcuHeight + yLocal,
// upsampled to full width.
const uint8_t* Decoder::componentRow(int comp, int m, int yLocal, bool haveNext) {
  ComponentOutput& o = comps_[static_cast<std::size_t>(comp)];
  const FrameComponent& c = frame_.components[static_cast<std::size_t>(comp)];
  const uint8_t* buf = o.rows[static_cast<std::size_t>(m & 1)].data();
  const int iy = yLocal / o.rv;
  const uint8_t* cur = buf + static_cast<std::size_t>(iy) * o.stride;
  switch (o.kind) {
    case Upsampler::None:
      return cur;
    case Upsampler::H2V1Smooth:
      upsampleH2V1Smooth(cur, c.sampleWidth, o.work.data());
      return o.work.data();
    case Upsampler::Replicate:
      if (o.rh == 1) return cur;
      upsampleReplicate(cur, c.sampleWidth, o.rh, o.work.data());
      return o.work.data();
    case Upsampler::H1V2Smooth:
    case Upsampler::H2V2Smooth: {
      const int globalRow = m * o.rowsPerImcu + iy;
      const bool lower = (yLocal & 1) != 0;
      const uint8_t* nearer;
      if (!lower) {
        if (globalRow == 0) nearer = cur;
        else if (iy == 0) nearer = o.above.data();
        else nearer = cur - o.stride;
      } else {
        if (globalRow >= c.sampleHeight - 1) nearer = cur;
        else if (iy == o.rowsPerImcu - 1) nearer = haveNext ? o.rows[static_cast<std::size_t>((m + 1) & 1)].data() : cur;
        else nearer = cur + o.stride;
      }
      if (o.kind == Upsampler::H1V2Smooth)
        upsampleH1V2Smooth(cur, nearer, c.sampleWidth, o.work.data(), lower);
      else
        upsampleH2V2Smooth(cur, nearer, c.sampleWidth, o.work.data(), lower);
      return o.work.data();
    }
  }
  return cur;
}

void Decoder::emitImcuRow(int m, bool haveNext) {
  const int mcuH = 8 * frame_.vmax;
  const int y0 = m * mcuH;
  const int y1 = std::min(y0 + mcuH, frame_.height);
  const int width = frame_.width;
  const int n = frame_.componentCount();
  std::array<const uint8_t*, 4> row{};
  const bool thumbnail = thumb_ != nullptr;
  for (int y = y0; y < y1; ++y) {
    if (thumbnail) {
      int sr = rowIndex_[static_cast<std::size_t>(y)];
      if (sr < 0) continue;
      // Thumbnails replicate: sample (x / rh, row / rv) of each component.
      for (int ci = 0; ci < std::min(n, 4); ++ci) {
        const ComponentOutput& o = comps_[static_cast<std::size_t>(ci)];
        row[static_cast<std::size_t>(ci)] =
            o.rows[static_cast<std::size_t>(m & 1)].data() + static_cast<std::size_t>((y - y0) / o.rv) * o.stride;
      }
      for (int x = 0; x < width; ++x) {
        int sc = colIndex_[static_cast<std::size_t>(x)];
        if (sc < 0) continue;
        uint8_t px[4] = {0, 0, 0, 0};
        for (int ci = 0; ci < std::min(n, 4); ++ci)
          px[ci] = row[static_cast<std::size_t>(ci)][x / comps_[static_cast<std::size_t>(ci)].rh];
        uint8_t* dst;
        int bx, by;
        int r = orient_.mirrorRows ? thumbH_ - 1 - sr : sr;
        int c = orient_.mirrorColumns ? thumbW_ - 1 - sc : sc;
        if (orient_.swapAxes) {
          bx = thumbH_ - 1 - r;
          by = thumbW_ - 1 - c;
        } else {
          bx = c;
          by = r;
        }
        dst = out_.bitmap.row(by) + static_cast<std::size_t>(bx) * 3;
        switch (colour_) {
          case ColourType::Grey: convertGreyPixel(px[0], dst); break;
          case ColourType::YCbCr: convertYCbCrPixel(px[0], px[1], px[2], dst); break;
          case ColourType::RGB: convertRgbPixel(px[0], px[1], px[2], dst); break;
          case ColourType::CMYK: convertCmykPixel(px[0], px[1], px[2], dst); break;
          case ColourType::YCCK: convertYcckPixel(px[0], px[1], px[2], px[3], dst); break;
          default: break;
        }
      }
      continue;
    }
    for (int ci = 0; ci < std::min(n, 4); ++ci) row[static_cast<std::size_t>(ci)] = componentRow(ci, m, y - y0, haveNext);
    // componentRow reuses one work row per component, so each pointer stays
    // valid until the next call for the same component.
    uint8_t* dst = out_.bitmap.row(y);
    switch (colour_) {
      case ColourType::Grey: convertGreyRow(row[0], width, dst); break;
      case ColourType::YCbCr: convertYCbCrRow(row[0], row[1], row[2], width, dst); break;
      case ColourType::RGB: convertRgbRow(row[0], row[1], row[2], width, dst); break;
      case ColourType::CMYK: convertCmykRow(row[0], row[1], row[2], width, dst); break;
      case ColourType::YCCK: convertYcckRow(row[0], row[1], row[2], row[3], width, dst); break;
      default: break;
    }
  }
}

bool Decoder::run() {
  // 1. Up to the first scan, and the frame checks.
  if (readMarkers(ctx_) != kMarkersScan || !validateFrame(ctx_)) {
    ctx_.sink.report(literal::kNoImage);
    return false;
  }
  // 2. Colour type.
  colour_ = decideColourType(ctx_);
  out_.colourType = colour_;
  if (colour_ == ColourType::Unrecognised) {
    ctx_.sink.report(literal::kUnknownColour);
    return false;
  }
  // 3. Geometry.
  out_.width = frame_.width;
  out_.height = frame_.height;
  out_.mcu = frame_.mcuGeometry();
  multiScan_ = frame_.hasMultipleScans;
  // 4. Thumbnails of large pictures keep only DC coefficients.
  entropy_.dcOnly = thumb_ != nullptr && (frame_.width > kDcOnlyLimit || frame_.height > kDcOnlyLimit);

  // 7. Upsamplers and sample buffers.
  if (!setUpComponents()) return false;

  // 8-9. Entropy decoding: multi-scan streams are read whole first.
  if (multiScan_) {
    if (!allocatePlanes(frame_, planes_)) return false;
    if (!decodeAllScans(ctx_, entropy_, planes_, seen_)) return false;
    firstComponent_ = 0;
  } else {
    if (!entropy_.startScan()) return false;
    noteScanComponents(ctx_, seen_);
    firstComponent_ = ctx_.scan.component[0];
  }

  // 10. Output starts: the quantisation tables in force now apply.
  if (!checkQuantTablesDefined(ctx_, seen_)) return false;
  for (std::size_t i = 0; i < frame_.components.size(); ++i) {
    if (i < seen_.size() && seen_[i])
      comps_[i].quant = ctx_.quant.values[static_cast<std::size_t>(frame_.components[i].quantTable)];
  }

  if (thumb_ != nullptr) {
    if (!setUpThumbnail()) return false;
  } else if (!out_.bitmap.allocate(frame_.width, frame_.height)) {
    ctx_.sink.report(msg::kOutOfMemory);
    return false;
  }

  // 11. Row by row, one iMCU row behind the decode so that vertical
  // smoothing sees the row below.
  if (!produceImcuRow(0)) return false;
  for (int m = 0; m < frame_.mcuRows; ++m) {
    if (ctx_.cancelled()) return false;
    const bool haveNext = m + 1 < frame_.mcuRows;
    if (haveNext && !produceImcuRow(m + 1)) return false;
    emitImcuRow(m, haveNext);
    for (auto& o : comps_) {
      const auto& rows = o.rows[static_cast<std::size_t>(m & 1)];
      std::memcpy(o.above.data(), rows.data() + static_cast<std::size_t>(o.rowsPerImcu - 1) * o.stride, o.stride);
    }
  }

  // 12. A single-scan stream must end here.
  if (!multiScan_) {
    entropy_.finishScan();
    int r = readMarkersAfterScan(ctx_);
    if (r == kMarkersScan) {
      ctx_.setError(msg::kStraySos);
      return false;
    }
    if (r != kMarkersEnd) return false;
  }
  return true;
}

}  // namespace

StreamTraits streamTraits(const ReaderContext& ctx) {
  StreamTraits t;
  t.progressive = ctx.frame.progressive;
  t.restartInterval = ctx.restartInterval;
  auto differs = [](const HuffmanSpec& table, const HuffmanSpec& standard) {
    // A table the stream never defined decodes as the standard one.
    return table.defined && table.counts != standard.counts;
  };
  t.nonStandardTables = differs(ctx.dcTables[0], standardDcLuminance()) ||
                        differs(ctx.dcTables[1], standardDcChrominance()) ||
                        differs(ctx.acTables[0], standardAcLuminance()) ||
                        differs(ctx.acTables[1], standardAcChrominance());
  return t;
}

bool decodeStream(ReaderContext& ctx, bool saveTraits, const ThumbnailRequest* thumbnail,
                  DecodeOutput& out) {
  out = DecodeOutput{};
  bool ok;
  try {
    Decoder decoder(ctx, thumbnail, out);
    ok = decoder.run();
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) out.bitmap = PixelImage{};
  // 13. Traits.
  if (saveTraits) {
    out.traits = streamTraits(ctx);
    out.traitsRecorded = true;
  }
  return ok;
}

}  // namespace fnw
