#include "codec/decode_stream.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

#include "codec/colour_convert.h"
#include "codec/entropy_decoder.h"
#include "codec/idct.h"
#include "codec/marker_reader.h"
#include "codec/message_sink.h"
#include "codec/restart_index.h"
#include "codec/scan_decoder.h"
#include "codec/upsample.h"
#include "res/string_table.h"

namespace fnw {
namespace {

enum class Upsampler { None, H2V1Smooth, H1V2Smooth, H2V2Smooth, Replicate };

// How one component becomes full-size sample rows; fixed for the decode.
struct ComponentShape {
  int rh = 1;  // Hmax / H
  int rv = 1;  // Vmax / V
  Upsampler kind = Upsampler::None;
  int rowsPerImcu = 8;      // sample rows of one iMCU row (8 x V)
  std::size_t stride = 0;   // bytes per sample row (blocks per row x 8)
  QuantValues quant{};
};

// The sample buffers of one component in one painter.
struct ComponentRows {
  std::array<std::vector<uint8_t>, 2> rows;  // two iMCU rows, alternating
  std::vector<uint8_t> above;  // last sample row of the iMCU row before
  std::vector<uint8_t> work;   // one upsampled row
};

// The pixel stages of one thread (inverse DCT, upsampling, colour
// conversion) with the buffers they need. Each thread that paints rows of the
// bitmap has its own, so that threads share nothing but the bitmap, of which
// each writes different rows.
struct Painter {
  std::vector<ComponentRows> comps;
  DcRange range;  // of the blocks this painter transformed
};

// Decoded coefficients of one iMCU row: per component, V block rows of the
// width of the MCU rows.
using CoefRow = std::vector<BlockArray>;

// One thread's entropy decoder when intervals are decoded apart from the main
// one: its own reader state over the same bytes, tables built from the same
// segments.
struct IntervalReader {
  SilentSink sink;
  ReaderContext ctx;
  EntropyDecoder entropy;
  explicit IntervalReader(const ReaderContext& main)
      : ctx(main.data, main.end, sink), entropy((copyState(main), ctx)) {}

 private:
  void copyState(const ReaderContext& main) {
    ctx.frame = main.frame;
    ctx.scan = main.scan;
    ctx.restartInterval = main.restartInterval;
    ctx.dcTables = main.dcTables;
    ctx.acTables = main.acTables;
    ctx.quant = main.quant;
    ctx.cancel = main.cancel;
  }
};

// A run of MCU rows that starts with a restart interval beginning on a new
// MCU row, and what decoding it left.
struct Segment {
  int firstRow = 0;
  int endRow = 0;
  std::size_t pos = 0;  // first byte of its entropy-coded data
  int nextRestart = 0;  // restart marker expected after its first interval
  enum class Status { NotRun, Done, Failed, Mismatch, Stopped } status = Status::NotRun;
  int errorCode = 0;    // first code raised while it was decoded
  int failedRow = -1;   // the row whose decode failed, and its MCUs before that
  int failedDone = 0;
  DecodeWork work;
  // Reader state at the end of the scan (last segment only).
  std::size_t endPos = 0;
  int endPending = 0;
  std::size_t endDiscarded = 0;
  int endNextRestart = 0;
};

// Rows go from the decoding threads to the painting thread through `depth`
// slots, in order: row r uses slot r % depth, which its decoder may fill once
// row r - depth has been painted. Decoders of later segments therefore run at
// most `depth` rows ahead of the painter, and the one holding the next row
// to paint can always proceed, so nobody waits for ever.
class RowHandOver {
 public:
  RowHandOver(int rows, int depth, int segments)
      : ready_(static_cast<std::size_t>(rows), 0), depth_(depth), stopFrom_(segments) {}

  // A decoder of segment `seg` waits for row `row`'s slot; false = give up.
  bool waitSlot(int row, int seg) {
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [&] { return seg > stopFrom_ || row - painted_ < depth_; });
    return seg <= stopFrom_;
  }
  void rowReady(int row) {
    std::lock_guard<std::mutex> lock(m_);
    ready_[static_cast<std::size_t>(row)] = 1;
    changed_.notify_all();
  }
  // The painter waits for row `row` of segment `seg`; false = it will not come.
  bool waitRow(int row, int seg) {
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [&] { return ready_[static_cast<std::size_t>(row)] != 0 || seg >= stopFrom_; });
    return ready_[static_cast<std::size_t>(row)] != 0;
  }
  void rowPainted(int row) {
    std::lock_guard<std::mutex> lock(m_);
    painted_ = row + 1;
    changed_.notify_all();
  }
  // Segment `seg` failed or went astray: later ones are not needed.
  void stopFrom(int seg) {
    std::lock_guard<std::mutex> lock(m_);
    stopFrom_ = std::min(stopFrom_, seg);
    changed_.notify_all();
  }
  bool stopped(int seg) {
    std::lock_guard<std::mutex> lock(m_);
    return seg > stopFrom_;
  }
  // Nothing more is wanted from anyone.
  void stopAll() { stopFrom(-1); }
  // Claims the next segment to decode; -1 when none is left.
  int claim(int segments) {
    std::lock_guard<std::mutex> lock(m_);
    if (claimed_ >= segments || claimed_ > stopFrom_) return -1;
    return claimed_++;
  }

 private:
  std::mutex m_;
  std::condition_variable changed_;
  std::vector<uint8_t> ready_;
  int depth_;
  int painted_ = 0;
  int claimed_ = 0;
  int stopFrom_;  // segments above it are abandoned
};

// Runs `body` on `count - 1` new threads and on this one (index 0), and
// waits for all. A thread that cannot be started leaves its share to the
// others: each body must be able to run alone.
template <class Body>
void onThreads(int count, Body body) {
  std::vector<std::thread> threads;
  for (int i = 1; i < count; ++i) {
    try {
      threads.emplace_back(body, i);
    } catch (const std::system_error&) {
      break;
    }
  }
  body(0);
  for (auto& t : threads) t.join();
}

// Pictures under this many pixels decode on one thread: they are done before
// a second one would have started.
constexpr long long kPixelsForThreads = 1000 * 1000;
// Thumbnails are made several at once by the thumbnail list, one per core
// already; only big photographs spread their rows over more threads, and
// over few of them.
constexpr long long kThumbnailPixelsForThreads = 4 * 1000 * 1000;
constexpr int kThumbnailThreads = 4;

class Decoder {
 public:
  Decoder(ReaderContext& ctx, const ThumbnailRequest* thumb, DecodeOutput& out, int threads)
      : ctx_(ctx), frame_(ctx.frame), thumb_(thumb), out_(out), entropy_(ctx), requestedThreads_(threads) {}

  bool run();

 private:
  bool setUpComponents();
  bool setUpPainter(Painter& p) const;
  bool setUpCoefRow(CoefRow& row) const;
  bool setUpThumbnail();
  int threadCount() const;
  bool rowNeeded(int m) const { return thumb_ == nullptr || neededMcuRows_[static_cast<std::size_t>(m)]; }

  // Entropy stage: the coefficients of iMCU row m of the single scan.
  // On failure `done` tells how many of the row's MCUs (blocks, for a scan of
  // one component) were decoded before the one that failed.
  bool decodeRow(EntropyDecoder& entropy, ReaderContext& ctx, int m, CoefRow& row, int& done) const;
  // Pixel stages.
  void inverseDctBlock(Painter& p, int comp, const int16_t* coef, int m, int blockRow, int blockCol) const;
  // The first `limit` MCUs (blocks, for a scan of one component) of the row.
  void transformRow(Painter& p, int m, const CoefRow& row, int limit = std::numeric_limits<int>::max()) const;
  void transformPlaneRow(Painter& p, int m) const;
  void paintRow(Painter& p, int m, const CoefRow& row) const;
  void finishPainting(Painter& p) const;
  void keepLastRow(Painter& p, int m) const;
  const uint8_t* componentRow(Painter& p, int comp, int m, int yLocal, bool haveNext) const;
  void emitImcuRow(Painter& p, int m, bool haveNext) const;

  // The ways through the rows.
  bool rowsInOrder(Painter& p);
  enum class Outcome { Done, Failed, Redo };
  Outcome rowsOnThreads(Painter& p, std::vector<Segment>& segments, int decoders);
  bool planeRows(int threads);
  std::vector<Segment> intervalSegments() const;
  void mergeRange(const Painter& p) {
    ctx_.dcRange.maximum = std::max(ctx_.dcRange.maximum, p.range.maximum);
    ctx_.dcRange.minimum = std::min(ctx_.dcRange.minimum, p.range.minimum);
  }

  ReaderContext& ctx_;
  FrameInfo& frame_;
  const ThumbnailRequest* thumb_;
  DecodeOutput& out_;
  EntropyDecoder entropy_;
  int requestedThreads_;
  ColourType colour_ = ColourType::Unrecognised;
  bool multiScan_ = false;
  std::vector<BlockArray> planes_;
  std::vector<bool> seen_;
  std::vector<ComponentShape> comps_;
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
    ComponentShape& o = comps_[i];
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
  }
  return true;
}

bool Decoder::setUpPainter(Painter& p) const {
  p.comps.assign(comps_.size(), {});
  try {
    for (std::size_t i = 0; i < comps_.size(); ++i) {
      const ComponentShape& o = comps_[i];
      ComponentRows& r = p.comps[i];
      for (auto& rows : r.rows) rows.assign(o.stride * static_cast<std::size_t>(o.rowsPerImcu), 0);
      r.above.assign(o.stride, 0);
      r.work.assign(static_cast<std::size_t>(frame_.mcusPerRow) * frame_.hmax * 8 + 16, 0);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool Decoder::setUpCoefRow(CoefRow& row) const {
  row.assign(frame_.components.size(), {});
  for (int s = 0; s < ctx_.scan.count; ++s) {
    const int comp = ctx_.scan.component[static_cast<std::size_t>(s)];
    const FrameComponent& c = frame_.components[static_cast<std::size_t>(comp)];
    if (!row[static_cast<std::size_t>(comp)].allocate(frame_.mcusPerRow * c.h, c.v)) return false;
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

int Decoder::threadCount() const {
  if (requestedThreads_ > 0) return requestedThreads_;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const long long pixels = static_cast<long long>(frame_.width) * frame_.height;
  if (thumb_ != nullptr) return pixels >= kThumbnailPixelsForThreads ? std::min(cores, kThumbnailThreads) : 1;
  return pixels >= kPixelsForThreads ? cores : 1;
}

void Decoder::inverseDctBlock(Painter& p, int comp, const int16_t* coef, int m, int blockRow, int blockCol) const {
  const FrameComponent& c = frame_.components[static_cast<std::size_t>(comp)];
  // Blocks of an edge MCU outside the component are not shown.
  if (blockCol >= c.widthInBlocks || blockRow >= c.heightInBlocks) return;
  const ComponentShape& o = comps_[static_cast<std::size_t>(comp)];
  if (comp == firstComponent_) {
    int v = coef[0] * o.quant[0];
    p.range.maximum = std::max(p.range.maximum, v);
    p.range.minimum = std::min(p.range.minimum, v);
  }
  int localRow = blockRow - m * c.v;
  uint8_t* dst = p.comps[static_cast<std::size_t>(comp)].rows[static_cast<std::size_t>(m & 1)].data() +
                 static_cast<std::size_t>(localRow) * 8 * o.stride + static_cast<std::size_t>(blockCol) * 8;
  inverseDct(coef, o.quant.data(), dst, static_cast<std::ptrdiff_t>(o.stride));
}

bool Decoder::decodeRow(EntropyDecoder& entropy, ReaderContext& ctx, int m, CoefRow& row, int& done) const {
  const bool needed = rowNeeded(m);
  done = 0;
  const bool skip = !needed && rowSkipping_;
  // Once the scan's data has ended for good every later MCU is zero blocks,
  // which a thumbnail row nobody samples does not need walked.
  if (!needed && entropy.scanDataEnded()) return true;
  // Rows that are shown are decoded straight into their place; the others
  // (thumbnail rows nobody samples) into one scratch MCU.
  alignas(16) std::array<int16_t, 64 * kMaxBlocksInMcu> scratch;
  std::array<int16_t*, kMaxBlocksInMcu> ptrs{};
  for (int b = 0; b < kMaxBlocksInMcu; ++b) ptrs[static_cast<std::size_t>(b)] = scratch.data() + 64 * b;
  const int nBlocks = entropy.blocksInMcu();
  if (needed) {
    for (auto& plane : row) std::fill(plane.coef.begin(), plane.coef.end(), int16_t{0});
  }

  if (!entropy.interleaved()) {
    const int comp = entropy.blockComponent(0);
    const FrameComponent& c = frame_.components[static_cast<std::size_t>(comp)];
    BlockArray& plane = row[static_cast<std::size_t>(comp)];
    for (int by = 0; by < c.v; ++by) {
      if (m * c.v + by >= c.heightInBlocks) break;
      for (int bx = 0; bx < c.widthInBlocks; ++bx) {
        ++ctx.work.mcusWalked;
        if (needed) {
          ptrs[0] = plane.block(by, bx);
        } else {
          std::memset(scratch.data(), 0, 64 * sizeof(int16_t));
        }
        if (!entropy.scanDataEnded() && !entropy.decodeMcu(ptrs.data(), skip)) return false;
        ++done;
      }
    }
    return true;
  }

  for (int mx = 0; mx < frame_.mcusPerRow; ++mx) {
    ++ctx.work.mcusWalked;
    if (needed) {
      int b = 0;
      for (int s = 0; s < ctx.scan.count; ++s) {
        const int comp = ctx.scan.component[static_cast<std::size_t>(s)];
        const FrameComponent& c = frame_.components[static_cast<std::size_t>(comp)];
        BlockArray& plane = row[static_cast<std::size_t>(comp)];
        for (int y = 0; y < c.v; ++y)
          for (int x = 0; x < c.h; ++x) ptrs[static_cast<std::size_t>(b++)] = plane.block(y, mx * c.h + x);
      }
    } else {
      std::memset(scratch.data(), 0, static_cast<std::size_t>(64 * nBlocks) * sizeof(int16_t));
    }
    if (!entropy.scanDataEnded() && !entropy.decodeMcu(ptrs.data(), skip)) return false;
    ++done;
  }
  return true;
}

void Decoder::transformRow(Painter& p, int m, const CoefRow& row, int limit) const {
  if (!rowNeeded(m)) return;
  const bool thumbnail = thumb_ != nullptr;
  const bool interleaved = ctx_.scan.count > 1;
  for (int s = 0; s < ctx_.scan.count; ++s) {
    const int comp = ctx_.scan.component[static_cast<std::size_t>(s)];
    const FrameComponent& c = frame_.components[static_cast<std::size_t>(comp)];
    const BlockArray& plane = row[static_cast<std::size_t>(comp)];
    for (int by = 0; by < c.v; ++by) {
      const int blockRow = m * c.v + by;
      if (blockRow >= c.heightInBlocks) break;
      for (int bx = 0; bx < c.widthInBlocks; ++bx) {
        if ((interleaved ? bx / c.h : by * c.widthInBlocks + bx) >= limit) break;
        if (thumbnail && !neededMcuCols_[static_cast<std::size_t>(bx / c.h)]) continue;
        inverseDctBlock(p, comp, plane.block(by, bx), m, blockRow, bx);
      }
    }
  }
}

void Decoder::transformPlaneRow(Painter& p, int m) const {
  if (!rowNeeded(m)) return;
  const bool thumbnail = thumb_ != nullptr;
  for (std::size_t ci = 0; ci < frame_.components.size(); ++ci) {
    const FrameComponent& c = frame_.components[ci];
    for (int by = 0; by < c.v; ++by) {
      int row = m * c.v + by;
      for (int bx = 0; bx < c.widthInBlocks; ++bx) {
        if (thumbnail && !neededMcuCols_[static_cast<std::size_t>(bx / c.h)]) continue;
        inverseDctBlock(p, static_cast<int>(ci), planes_[ci].block(row, bx), m, row, bx);
      }
    }
  }
}

void Decoder::keepLastRow(Painter& p, int m) const {
  for (std::size_t i = 0; i < comps_.size(); ++i) {
    const ComponentShape& o = comps_[i];
    ComponentRows& r = p.comps[i];
    const auto& rows = r.rows[static_cast<std::size_t>(m & 1)];
    std::memcpy(r.above.data(), rows.data() + static_cast<std::size_t>(o.rowsPerImcu - 1) * o.stride, o.stride);
  }
}

// The painter keeps one iMCU row behind the decode so that vertical smoothing
// sees the row below: row m's samples arrive, then row m - 1 is shown.
void Decoder::paintRow(Painter& p, int m, const CoefRow& row) const {
  transformRow(p, m, row);
  if (m > 0) {
    emitImcuRow(p, m - 1, true);
    keepLastRow(p, m - 1);
  }
}

void Decoder::finishPainting(Painter& p) const {
  if (frame_.mcuRows > 0) emitImcuRow(p, frame_.mcuRows - 1, false);
}

// Sample row of component `comp` for picture row m * mcuHeight + yLocal,
// upsampled to full width.
const uint8_t* Decoder::componentRow(Painter& p, int comp, int m, int yLocal, bool haveNext) const {
  const ComponentShape& o = comps_[static_cast<std::size_t>(comp)];
  ComponentRows& r = p.comps[static_cast<std::size_t>(comp)];
  const FrameComponent& c = frame_.components[static_cast<std::size_t>(comp)];
  const uint8_t* buf = r.rows[static_cast<std::size_t>(m & 1)].data();
  const int iy = yLocal / o.rv;
  const uint8_t* cur = buf + static_cast<std::size_t>(iy) * o.stride;
  switch (o.kind) {
    case Upsampler::None:
      return cur;
    case Upsampler::H2V1Smooth:
      upsampleH2V1Smooth(cur, c.sampleWidth, r.work.data());
      return r.work.data();
    case Upsampler::Replicate:
      if (o.rh == 1) return cur;
      upsampleReplicate(cur, c.sampleWidth, o.rh, r.work.data());
      return r.work.data();
    case Upsampler::H1V2Smooth:
    case Upsampler::H2V2Smooth: {
      const int globalRow = m * o.rowsPerImcu + iy;
      const bool lower = (yLocal & 1) != 0;
      const uint8_t* nearer;
      if (!lower) {
        if (globalRow == 0) nearer = cur;
        else if (iy == 0) nearer = r.above.data();
        else nearer = cur - o.stride;
      } else {
        if (globalRow >= c.sampleHeight - 1) nearer = cur;
        else if (iy == o.rowsPerImcu - 1) nearer = haveNext ? r.rows[static_cast<std::size_t>((m + 1) & 1)].data() : cur;
        else nearer = cur + o.stride;
      }
      if (o.kind == Upsampler::H1V2Smooth)
        upsampleH1V2Smooth(cur, nearer, c.sampleWidth, r.work.data(), lower);
      else
        upsampleH2V2Smooth(cur, nearer, c.sampleWidth, r.work.data(), lower);
      return r.work.data();
    }
  }
  return cur;
}

void Decoder::emitImcuRow(Painter& p, int m, bool haveNext) const {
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
        const ComponentShape& o = comps_[static_cast<std::size_t>(ci)];
        row[static_cast<std::size_t>(ci)] = p.comps[static_cast<std::size_t>(ci)].rows[static_cast<std::size_t>(m & 1)].data() +
                                            static_cast<std::size_t>((y - y0) / o.rv) * o.stride;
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
    for (int ci = 0; ci < std::min(n, 4); ++ci) row[static_cast<std::size_t>(ci)] = componentRow(p, ci, m, y - y0, haveNext);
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

// One thread: each row is decoded, then painted.
bool Decoder::rowsInOrder(Painter& p) {
  CoefRow row;
  if (!setUpCoefRow(row)) return false;
  for (int m = 0; m < frame_.mcuRows; ++m) {
    if (m > 0 && ctx_.cancelled()) return false;
    int done = 0;
    if (!decodeRow(entropy_, ctx_, m, row, done)) {
      // The MCUs before the failing one were shown to DcRange, as they are
      // when the rows arrive from another thread.
      transformRow(p, m, row, done);
      return false;
    }
    paintRow(p, m, row);
  }
  finishPainting(p);
  return true;
}

// The single scan's restart intervals that begin on a new MCU row, each the
// start of a segment that a thread of its own can decode; empty when there
// are none beyond the first or their markers are not all in place.
std::vector<Segment> Decoder::intervalSegments() const {
  std::vector<Segment> segments;
  const long long interval = ctx_.restartInterval;
  if (interval <= 0 || multiScan_ || ctx_.pendingMarker != 0 || ctx_.discarded != 0) return segments;
  long long unitsPerRow;  // MCUs (or blocks, for one component alone) per iMCU row
  long long units;
  if (entropy_.interleaved()) {
    unitsPerRow = frame_.mcusPerRow;
    units = static_cast<long long>(frame_.mcusPerRow) * frame_.mcuRows;
  } else {
    const FrameComponent& c = frame_.components[static_cast<std::size_t>(entropy_.blockComponent(0))];
    unitsPerRow = static_cast<long long>(entropy_.mcusPerRow()) * c.v;
    units = static_cast<long long>(entropy_.mcusPerRow()) * entropy_.mcuRows();
  }
  if (unitsPerRow <= 0 || units <= 0) return segments;
  const long long intervals = (units + interval - 1) / interval;
  // Look for the markers only when some interval after the first starts a
  // row: the first one at or after row 1 that does is at lcm(interval,
  // units per row).
  const long long g = std::gcd(interval, unitsPerRow);
  if (interval / g * unitsPerRow >= units) return segments;
  const std::vector<std::size_t> offsets = restartOffsets(ctx_, ctx_.nextRestart, intervals);
  if (offsets.empty()) return segments;
  Segment first;
  first.firstRow = 0;
  first.pos = ctx_.pos;
  first.nextRestart = ctx_.nextRestart;
  segments.push_back(first);
  for (long long j = 1; j < intervals; ++j) {
    const long long start = j * interval;
    if (start % unitsPerRow != 0) continue;
    const long long row = start / unitsPerRow;
    if (row >= frame_.mcuRows) break;
    Segment s;
    s.firstRow = static_cast<int>(row);
    s.pos = offsets[static_cast<std::size_t>(j - 1)];
    s.nextRestart = static_cast<int>((ctx_.nextRestart + j) & 7);
    segments.back().endRow = s.firstRow;
    segments.push_back(s);
  }
  segments.back().endRow = frame_.mcuRows;
  return segments;
}

// Decoding threads hand coefficient rows to this thread, which paints them.
// With no segments, one thread decodes the whole scan with the main decoder
// while this one paints. With segments, `decoders` threads each take the next
// segment and decode it from a reader of their own, positioned past its
// restart marker; each checks at the end of its segment that it stopped at
// the very marker where the next segment begins, which is what makes the
// rows of the next one those of a decode in order. When a check fails, the
// caller redoes the scan in order (Redo).
Decoder::Outcome Decoder::rowsOnThreads(Painter& p, std::vector<Segment>& segments, int decoders) {
  const bool own = !segments.empty();
  if (!own) {
    Segment whole;
    whole.endRow = frame_.mcuRows;
    segments.push_back(whole);
  }
  const int nSeg = static_cast<int>(segments.size());
  int longest = 1;
  for (const Segment& s : segments) longest = std::max(longest, s.endRow - s.firstRow);
  // One decoder needs a few slots to run ahead of the painter; several need
  // enough for each to work on a segment of its own. Either way within
  // reason for memory (a slot of a 6000-pixel-wide 4:2:0 row is 290 KB).
  std::size_t slotBytes = 0;
  for (int c = 0; c < ctx_.scan.count; ++c) {
    const FrameComponent& fc = frame_.components[static_cast<std::size_t>(ctx_.scan.component[static_cast<std::size_t>(c)])];
    slotBytes += static_cast<std::size_t>(frame_.mcusPerRow) * fc.h * fc.v * 64 * sizeof(int16_t);
  }
  constexpr std::size_t kSlotMemory = 32u << 20;
  const int affordable = static_cast<int>(std::clamp<std::size_t>(kSlotMemory / std::max<std::size_t>(slotBytes, 1), 2, 64));
  const int depth = std::min(own ? std::clamp(longest * (decoders + 1), 4, 64) : 4, affordable);
  std::vector<CoefRow> slots(static_cast<std::size_t>(std::min(depth, frame_.mcuRows)));
  for (auto& slot : slots) {
    if (!setUpCoefRow(slot)) return Outcome::Redo;  // nothing decoded yet
  }
  const int nSlots = static_cast<int>(slots.size());
  RowHandOver hand(frame_.mcuRows, nSlots, nSeg);
  std::vector<int> segmentOfRow(static_cast<std::size_t>(frame_.mcuRows), 0);
  for (int s = 0; s < nSeg; ++s)
    for (int r = segments[static_cast<std::size_t>(s)].firstRow; r < segments[static_cast<std::size_t>(s)].endRow; ++r)
      segmentOfRow[static_cast<std::size_t>(r)] = s;

  auto decodeSegments = [&](EntropyDecoder& entropy, ReaderContext& ctx) {
    for (;;) {
      const int si = hand.claim(nSeg);
      if (si < 0) return;
      Segment& seg = segments[static_cast<std::size_t>(si)];
      if (own) {
        ctx.pos = seg.pos;
        ctx.pendingMarker = 0;
        ctx.discarded = 0;
        ctx.nextRestart = seg.nextRestart;
        ctx.errorCode = 0;
        ctx.work = DecodeWork{};
        entropy.resumeAtInterval();
      }
      auto give = [&](Segment::Status status) {
        seg.status = status;
        seg.errorCode = ctx.errorCode;
        seg.work = ctx.work;
        if (status != Segment::Status::Done) hand.stopFrom(si);
      };
      bool ok = true;
      for (int r = seg.firstRow; r < seg.endRow && ok; ++r) {
        if (ctx_.cancelled() || !hand.waitSlot(r, si)) {
          give(Segment::Status::Stopped);
          return;
        }
        int done = 0;
        try {
          ok = decodeRow(entropy, ctx, r, slots[static_cast<std::size_t>(r % nSlots)], done);
        } catch (...) {
          ok = false;  // nothing may leave the thread
        }
        if (ok) {
          hand.rowReady(r);
        } else {
          seg.failedRow = r;
          seg.failedDone = done;
        }
      }
      if (!ok) {
        give(Segment::Status::Failed);
        return;
      }
      if (own) {
        if (si + 1 == nSeg) {
          entropy.finishScan();
          seg.endPos = ctx.pos;
          seg.endPending = ctx.pendingMarker;
          seg.endDiscarded = ctx.discarded;
          seg.endNextRestart = ctx.nextRestart;
        } else {
          entropy.restartNow();
          if (ctx.pos != segments[static_cast<std::size_t>(si + 1)].pos || ctx.pendingMarker != 0) {
            give(Segment::Status::Mismatch);
            return;
          }
        }
      }
      give(Segment::Status::Done);
    }
  };

  std::vector<std::unique_ptr<IntervalReader>> readers;
  if (own) {
    for (int i = 0; i < decoders; ++i) {
      readers.push_back(std::make_unique<IntervalReader>(ctx_));
      IntervalReader& r = *readers.back();
      r.entropy.dcOnly = entropy_.dcOnly;
      if (!r.entropy.startScan()) return Outcome::Redo;
    }
  }
  // The decoding threads read the slots and the readers: they must have
  // ended before this function returns, whatever happens here.
  std::vector<std::thread> threads;
  struct Joiner {
    std::vector<std::thread>& threads;
    RowHandOver& hand;
    ~Joiner() {
      if (threads.empty()) return;
      hand.stopAll();
      for (auto& t : threads) t.join();
      threads.clear();
    }
  } joiner{threads, hand};
  for (int i = 0; i < decoders; ++i) {
    try {
      threads.emplace_back([&, i] {
        if (own) {
          IntervalReader& r = *readers[static_cast<std::size_t>(i)];
          decodeSegments(r.entropy, r.ctx);
        } else {
          decodeSegments(entropy_, ctx_);
        }
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  // Without a thread nothing was decoded yet: the caller goes in order.
  if (threads.empty()) return Outcome::Redo;
  bool painted = true;
  for (int m = 0; m < frame_.mcuRows; ++m) {
    const int si = segmentOfRow[static_cast<std::size_t>(m)];
    if ((m > 0 && ctx_.cancelled()) || !hand.waitRow(m, si)) {
      painted = false;
      break;
    }
    paintRow(p, m, slots[static_cast<std::size_t>(m % nSlots)]);
    hand.rowPainted(m);
  }
  if (painted) finishPainting(p);
  // Whatever is still running is waiting for rows nobody will paint, or
  // finishing a segment that was decoded whole.
  if (!painted) hand.stopAll();
  for (auto& t : threads) t.join();
  threads.clear();
  auto showFailedRow = [&](const Segment& s) {
    if (s.failedRow >= 0)
      transformRow(p, s.failedRow, slots[static_cast<std::size_t>(s.failedRow % nSlots)], s.failedDone);
  };
  if (!own) {
    const Segment& s = segments[0];
    if (s.status == Segment::Status::Done && painted) return Outcome::Done;
    if (s.status == Segment::Status::Failed) showFailedRow(s);
    return Outcome::Failed;
  }
  // The codes and counts of the segments, in the order a decode in order
  // would have raised them.
  for (int si = 0; si < nSeg; ++si) {
    const Segment& s = segments[static_cast<std::size_t>(si)];
    switch (s.status) {
      case Segment::Status::Mismatch:
        return Outcome::Redo;
      case Segment::Status::NotRun:
        return Outcome::Failed;
      case Segment::Status::Stopped:
        return Outcome::Failed;
      case Segment::Status::Failed:
        ctx_.setError(s.errorCode);
        ctx_.work += s.work;
        showFailedRow(s);
        return Outcome::Failed;
      case Segment::Status::Done:
        ctx_.setError(s.errorCode);
        ctx_.work += s.work;
        break;
    }
  }
  if (!painted) return Outcome::Failed;
  ctx_.work.segmentsApart += static_cast<uint64_t>(nSeg);
  const Segment& last = segments.back();
  ctx_.pos = last.endPos;
  ctx_.pendingMarker = last.endPending;
  ctx_.discarded = last.endDiscarded;
  ctx_.nextRestart = last.endNextRestart;
  return Outcome::Done;
}

// Multi-scan streams have every coefficient decoded before output, so the
// pixel stages split the rows into bands, one a thread. A band starts by
// transforming the row above it again, for the smoothing across their edge.
bool Decoder::planeRows(int threads) {
  const int rows = frame_.mcuRows;
  for (int m = 0; m < rows; ++m)
    if (rowNeeded(m)) ctx_.work.mcusWalked += static_cast<uint64_t>(frame_.mcusPerRow);
  const int bands = std::clamp(threads, 1, std::max(1, rows));
  std::vector<Painter> painters(static_cast<std::size_t>(bands));
  for (auto& p : painters)
    if (!setUpPainter(p)) return false;
  std::atomic<int> next{0};
  std::atomic<bool> cancelled{false};
  onThreads(bands, [&](int) {
    for (;;) {
      const int b = next.fetch_add(1);
      if (b >= bands) return;
      Painter& p = painters[static_cast<std::size_t>(b)];
      const int begin = static_cast<int>(static_cast<long long>(rows) * b / bands);
      const int end = static_cast<int>(static_cast<long long>(rows) * (b + 1) / bands);
      if (begin > 0) {
        transformPlaneRow(p, begin - 1);
        keepLastRow(p, begin - 1);
      }
      if (begin < end) transformPlaneRow(p, begin);
      for (int m = begin; m < end; ++m) {
        if (ctx_.cancelled()) {
          cancelled = true;
          return;
        }
        const bool haveNext = m + 1 < rows;
        if (haveNext) transformPlaneRow(p, m + 1);
        emitImcuRow(p, m, haveNext);
        keepLastRow(p, m);
      }
    }
  });
  for (const auto& p : painters) mergeRange(p);
  return !cancelled;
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

  // 7. Upsamplers.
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

  // 11. Row by row.
  const int threads = std::max(1, threadCount());
  if (multiScan_) return planeRows(thumb_ != nullptr ? 1 : threads);

  Painter painter;
  if (!setUpPainter(painter)) return false;
  bool ok = false;
  bool inOrder = threads < 2 || frame_.mcuRows < 2;
  if (!inOrder) {
    std::vector<Segment> segments = intervalSegments();
    // Thumbnails have little to paint: a second thread pays only when
    // intervals let rows be decoded side by side.
    if (thumb_ != nullptr && segments.empty()) {
      inOrder = true;
    } else {
      // Everything a decode in order would start from, for a redo.
      const std::size_t pos = ctx_.pos;
      const int pending = ctx_.pendingMarker, nextRestart = ctx_.nextRestart, errorCode = ctx_.errorCode;
      const std::size_t discarded = ctx_.discarded;
      const DecodeWork work = ctx_.work;
      const int decoders = segments.empty() ? 1 : threads;
      const bool parallelIntervals = !segments.empty();
      switch (rowsOnThreads(painter, segments, decoders)) {
        case Outcome::Done:
          ok = true;
          break;
        case Outcome::Failed:
          mergeRange(painter);
          return false;
        case Outcome::Redo:
          ctx_.pos = pos;
          ctx_.pendingMarker = pending;
          ctx_.nextRestart = nextRestart;
          ctx_.errorCode = errorCode;
          ctx_.discarded = discarded;
          ctx_.work = work;
          painter.range = DcRange{};
          inOrder = true;
          break;
      }
      if (ok && !parallelIntervals) entropy_.finishScan();
    }
  }
  if (inOrder) {
    ok = rowsInOrder(painter);
    if (ok) entropy_.finishScan();
  }
  mergeRange(painter);
  if (!ok) return false;

  // 12. A single-scan stream must end here.
  int r = readMarkersAfterScan(ctx_);
  if (r == kMarkersScan) {
    ctx_.setError(msg::kStraySos);
    return false;
  }
  return r == kMarkersEnd;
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
                  DecodeOutput& out, int threads) {
  out = DecodeOutput{};
  bool ok;
  try {
    Decoder decoder(ctx, thumbnail, out, threads);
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
