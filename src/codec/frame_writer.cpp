#include "codec/frame_writer.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "codec/bit_writer.h"
#include "codec/huffman_encoder.h"
#include "codec/huffman_optimiser.h"
#include "codec/progressive_encoder.h"
#include "codec/scan_script.h"
#include "codec/scan_walker.h"

namespace fnw {

std::array<HuffmanSpec, 4> EncodeJob::defaultDcTables() {
  return {standardDcLuminance(), standardDcChrominance(), HuffmanSpec{}, HuffmanSpec{}};
}

std::array<HuffmanSpec, 4> EncodeJob::defaultAcTables() {
  return {standardAcLuminance(), standardAcChrominance(), HuffmanSpec{}, HuffmanSpec{}};
}

bool checkEncodeJob(const EncodeJob& job, int& errorCode) {
  if (job.width <= 0 || job.height <= 0 || job.components.empty()) return errorCode = 18, false;
  if (job.width > kMaxDimension || job.height > kMaxDimension) return errorCode = 23, false;
  if (job.precision != 8) return errorCode = 9, false;
  if (static_cast<int>(job.components.size()) > kMaxComponents) return errorCode = 14, false;
  for (const auto& c : job.components)
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return errorCode = 11, false;
  for (const auto& c : job.components)
    if (c.quantTable < 0 || c.quantTable > 3) return errorCode = 30, false;
  for (const auto& c : job.components)
    if (c.dcTable < 0 || c.dcTable > 3 || c.acTable < 0 || c.acTable > 3) return errorCode = 28, false;
  return true;
}

namespace {

constexpr uint8_t kSof0 = 0xC0, kSof1 = 0xC1, kSof2 = 0xC2, kDht = 0xC4, kEoi = 0xD9,
                  kSos = 0xDA, kDqt = 0xDB, kDri = 0xDD;

// Sequential coding of whole MCUs with the scan's code tables.
struct SequentialOutput {
  BitWriter& out;
  const ScanGeometry& g;
  std::array<const DerivedTable*, kMaxScanComponents> dc{};
  std::array<const DerivedTable*, kMaxScanComponents> ac{};
  std::array<int, kMaxScanComponents> lastDc{};

  bool mcu(const int16_t* const* blocks) {
    for (int b = 0; b < g.blocksInMcu; ++b) {
      int c = g.blockComponent[b];
      if (!encodeSequentialBlock(blocks[b], lastDc[c], *dc[c], *ac[c], out)) return false;
    }
    return true;
  }
  bool run(const int16_t* first, int n) {
    for (int i = 0; i < n; ++i, first += 64)
      if (!encodeSequentialBlock(first, lastDc[0], *dc[0], *ac[0], out)) return false;
    return true;
  }
  void restart(int number) {
    out.flushToByte();
    out.marker(static_cast<uint8_t>(0xD0 + number));
    lastDc.fill(0);
  }
};

// The counting pass of sequential output: same decisions, no bits.
struct SequentialCount {
  const ScanGeometry& g;
  std::array<SymbolCounts*, kMaxScanComponents> dc{};
  std::array<SymbolCounts*, kMaxScanComponents> ac{};
  std::array<int, kMaxScanComponents> lastDc{};

  bool mcu(const int16_t* const* blocks) {
    for (int b = 0; b < g.blocksInMcu; ++b) {
      int c = g.blockComponent[b];
      if (!countSequentialBlock(blocks[b], lastDc[c], *dc[c], *ac[c])) return false;
    }
    return true;
  }
  bool run(const int16_t* first, int n) {
    for (int i = 0; i < n; ++i, first += 64)
      if (!countSequentialBlock(first, lastDc[0], *dc[0], *ac[0])) return false;
    return true;
  }
  void restart(int) { lastDc.fill(0); }
};

struct ProgressiveMcu {
  ProgressiveEncoder& enc;
  const ScanGeometry& g;

  bool mcu(const int16_t* const* blocks) {
    for (int b = 0; b < g.blocksInMcu; ++b)
      if (!enc.encodeBlock(blocks[b], g.blockComponent[b])) return false;
    return true;
  }
  bool run(const int16_t* first, int n) { return enc.encodeBlocks(first, n); }
  void restart(int number) { enc.restart(number); }
};

// Runs part(k) for every k in [0, parts): part 0 on the calling thread, the
// others on threads of their own. A part whose thread cannot be started runs
// here afterwards. part() must not throw.
template <class Part>
void runParts(int parts, Part part) {
  std::vector<std::thread> workers;
  int started = 1;
  try {
    workers.reserve(static_cast<std::size_t>(std::max(0, parts - 1)));
    for (int k = 1; k < parts; ++k) {
      workers.emplace_back(part, k);
      started = k + 1;
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  part(0);
  for (std::thread& w : workers) w.join();
  for (int k = started; k < parts; ++k) part(k);
}

// Runs job(i) for every i in [0, count) and hands the finished jobs to
// deliver(i) on the calling thread in order of i. With `workers` above zero
// the jobs run on that many threads of their own, taken in order of i,
// while the calling thread delivers; otherwise, or when no thread can be
// started, the calling thread runs each job and delivers it before the next. deliver returning false
// (or throwing) stops the jobs not yet begun. job() must not throw.
template <class Job, class Deliver>
bool runInOrder(int count, int workers, Job job, Deliver deliver) {
  std::mutex m;
  std::condition_variable finished;
  std::vector<char> done(static_cast<std::size_t>(count), 0);
  int next = 0;
  bool stop = false;
  auto worker = [&]() {
    for (;;) {
      int i;
      {
        std::lock_guard<std::mutex> lock(m);
        if (stop || next >= count) return;
        i = next++;
      }
      job(i);
      std::lock_guard<std::mutex> lock(m);
      done[static_cast<std::size_t>(i)] = 1;
      finished.notify_all();
    }
  };

  std::vector<std::thread> threads;
  struct Joiner {
    std::mutex& m;
    bool& stop;
    std::vector<std::thread>& threads;
    ~Joiner() {
      {
        std::lock_guard<std::mutex> lock(m);
        stop = true;
      }
      for (std::thread& w : threads) w.join();
    }
  } joiner{m, stop, threads};
  try {
    if (workers > 0) {
      threads.reserve(static_cast<std::size_t>(workers));
      for (int t = 0; t < workers; ++t) threads.emplace_back(worker);
    }
  } catch (const std::system_error&) {
    // Fewer threads, or none.
  } catch (const std::bad_alloc&) {
  }

  for (int i = 0; i < count; ++i) {
    if (threads.empty()) {
      job(i);
    } else {
      std::unique_lock<std::mutex> lock(m);
      finished.wait(lock, [&] { return done[static_cast<std::size_t>(i)] != 0; });
    }
    if (!deliver(i)) return false;
  }
  return true;
}

// Entropy-coded bytes made apart from the stream and joined to it later,
// held in pieces of bounded size: one growing vector would cost up to three
// times its length while it grows, and once more in the stream's buffer
// when appended whole.
class CodedPieces final : public ByteSink {
 public:
  CodedPieces() { buffer.drainTo(this, kPieceSize); }
  CodedPieces(const CodedPieces&) = delete;
  CodedPieces& operator=(const CodedPieces&) = delete;

  bool write(const uint8_t* data, std::size_t size) override {
    pieces.emplace_back(data, data + size);
    return true;
  }
  // After the writer into `buffer` has finished: the last bytes too.
  void close() { buffer.drain(); }

  // Appends the bytes to `out`, a piece at a time, and frees them.
  void appendTo(OutputBuffer& out) {
    for (std::vector<uint8_t>& piece : pieces) {
      out.append(piece.data(), piece.size());
      piece = {};
    }
  }
  // Appends the first `bitCount` bits to `bits` (see BitWriter::appendBits)
  // and frees them.
  void appendBitsTo(BitWriter& bits, std::size_t bitCount) {
    for (std::vector<uint8_t>& piece : pieces) {
      const std::size_t n = std::min(bitCount, piece.size() * 8);
      bits.appendBits(piece.data(), n);
      bitCount -= n;
      piece = {};
    }
  }

  OutputBuffer buffer;  // the writer's; drains into `pieces`

 private:
  // Small pieces leave little room unused while they fill: when whole scans
  // were held this way, 16 KiB pieces kept the peak 7 MB below 256 KiB ones.
  static constexpr std::size_t kPieceSize = std::size_t{1} << 14;
  std::vector<std::vector<uint8_t>> pieces;
};

// Optimised tables of one scan, as built from its statistics.
struct ScanTables {
  std::array<HuffmanSpec, 4> dc, ac;
  std::array<bool, 4> dcBuilt{}, acBuilt{};
};

// A progressive scan whose statistics and tables are worked out ahead of
// its turn to be coded.
struct ScanWork {
  ScanInfo scan;
  ScanGeometry g;
  int interval = 0;
  ScanTables tables;
  int error = 0;
};

class FrameWriter {
 public:
  FrameWriter(const EncodeJob& job, OutputBuffer& out) : job_(job), out_(out) {
    dc_ = job.dcTables;
    ac_ = job.acTables;
  }

  bool run() {
    if (!checkEncodeJob(job_, error_)) return false;
    setUpFrame();
    if (!checkBlockArrays()) return false;

    if (job_.options.progressive) {
      if (!writeProgressiveScans()) return false;
    } else {
      if (frame_.componentCount() > kMaxScanComponents) return fail(14);
      ScanInfo s;
      s.count = frame_.componentCount();
      for (int c = 0; c < s.count; ++c) s.component[c] = c;
      if (!writeSequentialScan(s)) return false;
    }
    out_.marker(kEoi);
    return true;
  }

  int error() const { return error_; }

  // Sequential output fed an MCU row at a time: with optimised tables a
  // counting walk over every row first, then the headers, the rows as they
  // come, the end of the scan and EOI.
  bool prepareRows() {
    if (rowsPrepared_) return true;
    if (!checkEncodeJob(job_, error_)) return false;
    setUpFrame();
    if (frame_.componentCount() > kMaxScanComponents) return fail(14);
    rowScan_ = ScanInfo{};
    rowScan_.count = frame_.componentCount();
    for (int c = 0; c < rowScan_.count; ++c) rowScan_.component[c] = c;
    if (!geometry(rowScan_, rowGeometry_)) return false;
    rowInterval_ = job_.options.restartPerRow ? rowGeometry_.rowInterval() : 0;
    rowCounter_.emplace(SequentialCount{rowGeometry_, {}, {}, {}});
    for (int i = 0; i < rowScan_.count; ++i) {
      rowCounter_->dc[i] = &rowDcCounts_[frame_.components[i].dcTable];
      rowCounter_->ac[i] = &rowAcCounts_[frame_.components[i].acTable];
    }
    rowsPrepared_ = true;
    return true;
  }

  int rowCount() const { return rowGeometry_.mcuRows; }

  bool countRows(int rowBegin, int rowEnd) {
    if (!prepareRows()) return false;
    if (rowCoder_ || !rowCounter_ || !pointRowPlanes(rowBegin, rowEnd)) return fail(12);
    return walkScanRows(rowGeometry_, rowInterval_, *rowCounter_, rowCountCursor_, rowBegin, rowEnd) ||
           fail(13);
  }

  bool beginRows() {
    if (!prepareRows()) return false;
    if (job_.options.optimise && !buildAndAdoptTables(rowScan_, rowDcCounts_, rowAcCounts_)) return false;
    writeFrameHeader();
    frameHeaderWritten_ = true;
    if (!writeScanHeader(rowScan_, rowInterval_)) return false;
    std::array<const DerivedTable*, kMaxScanComponents> dc{}, ac{};
    if (!deriveScanTables(rowScan_, dc_, ac_, rowDc_, rowAc_, dc, ac)) return fail(4);
    rowBits_ = BitWriter(out_);
    rowCoder_.emplace(SequentialOutput{rowBits_, rowGeometry_, dc, ac, {}});
    return true;
  }

  bool writeRows(int rowBegin, int rowEnd) {
    if (!rowCoder_ || !pointRowPlanes(rowBegin, rowEnd)) return fail(12);
    return walkScanRows(rowGeometry_, rowInterval_, *rowCoder_, rowCursor_, rowBegin, rowEnd) || fail(13);
  }

  void endRows() {
    rowBits_.flushToByte();
    rowBits_.finish();
    out_.marker(kEoi);
    rowCoder_.reset();
  }

 private:
  // Points the scan's planes at the components' arrays, which hold MCU rows
  // [rowBegin, rowEnd) from their row 0.
  bool pointRowPlanes(int rowBegin, int rowEnd) {
    if (rowBegin < 0 || rowEnd > rowGeometry_.mcuRows || rowBegin > rowEnd) return false;
    const bool single = rowGeometry_.componentCount == 1;
    for (int i = 0; i < rowGeometry_.componentCount; ++i) {
      ScanPlane& p = rowGeometry_.planes[i];
      p.blocks = job_.components[i].blocks;
      p.firstRow = single ? rowBegin : rowBegin * p.v;
      const int rows = single ? rowEnd - rowBegin : (rowEnd - rowBegin) * p.v;
      if (!p.blocks || p.blocks->blocksWide < p.wide || p.blocks->blocksHigh < rows ||
          p.blocks->coef.size() < static_cast<std::size_t>(p.blocks->blocksWide) * p.blocks->blocksHigh * 64)
        return false;
    }
    return true;
  }

  bool fail(int code) {
    error_ = code;
    return false;
  }

  void setUpFrame() {
    frame_.width = job_.width;
    frame_.height = job_.height;
    frame_.precision = job_.precision;
    frame_.progressive = job_.options.progressive;
    for (std::size_t i = 0; i < job_.components.size(); ++i) {
      const EncodeComponent& e = job_.components[i];
      FrameComponent c;
      c.id = e.id;
      c.index = static_cast<int>(i);
      c.h = e.h;
      c.v = e.v;
      c.quantTable = e.quantTable;
      c.dcTable = e.dcTable;
      c.acTable = e.acTable;
      frame_.components.push_back(c);
    }
    frame_.computeGeometry();
  }

  // Every component needs its own blocks; the MCU padding is optional.
  bool checkBlockArrays() {
    for (int i = 0; i < frame_.componentCount(); ++i) {
      const BlockArray* a = job_.components[i].blocks;
      const FrameComponent& c = frame_.components[i];
      if (!a || a->blocksWide < c.widthInBlocks || a->blocksHigh < c.heightInBlocks ||
          a->coef.size() < static_cast<std::size_t>(a->blocksWide) * a->blocksHigh * 64)
        return fail(12);
    }
    return true;
  }

  bool geometry(const ScanInfo& s, ScanGeometry& g) {
    g.componentCount = s.count;
    for (int i = 0; i < s.count; ++i) {
      const FrameComponent& c = frame_.components[s.component[i]];
      g.planes[i] = {job_.components[s.component[i]].blocks, c.widthInBlocks, c.heightInBlocks, c.h, c.v};
    }
    if (s.count == 1) {
      g.mcusPerRow = g.planes[0].wide;
      g.mcuRows = g.planes[0].high;
      g.blocksInMcu = 1;
      g.blockComponent[0] = 0;
      return true;
    }
    g.mcusPerRow = frame_.mcusPerRow;
    g.mcuRows = frame_.mcuRows;
    int n = 0;
    for (int i = 0; i < s.count; ++i) {
      const ScanPlane& p = g.planes[i];
      if (n + p.h * p.v > kMaxBlocksInMcu) return fail(8);
      for (int dy = 0; dy < p.v; ++dy)
        for (int dx = 0; dx < p.h; ++dx, ++n) {
          g.blockComponent[n] = i;
          g.blockDy[n] = dy;
          g.blockDx[n] = dx;
        }
    }
    g.blocksInMcu = n;
    return true;
  }

  // Which tables a scan codes with: sequential scans both, progressive DC
  // first scans the DC table, AC scans the AC table, DC refinement none.
  bool usesDc(const ScanInfo& s) const { return !job_.options.progressive || (s.ss == 0 && s.ah == 0); }
  bool usesAc(const ScanInfo& s) const { return !job_.options.progressive || s.ss != 0; }

  // Threads to code with: the job's choice, else up to four.
  int threadLimit() const {
    if (job_.options.threads > 0) return std::min(job_.options.threads, 64);
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  }

  // First MCU row of every piece a sequential scan is coded in, and the row
  // count at the end. A large scan is cut into pieces of whole MCU rows, one
  // for each thread; with restart markers only where a marker falls between
  // rows, so that every piece starts on a byte with the predictions reset.
  std::vector<int> chunkBounds(const ScanGeometry& g, int interval) const {
    int n = 1;
    if (interval == 0 || interval == g.mcusPerRow) {
      const long long blocks = static_cast<long long>(g.mcuRows) * g.mcusPerRow * g.blocksInMcu;
      const long long byBlocks = blocks / std::max(1, job_.options.minBlocksPerChunk);
      n = static_cast<int>(std::max(1LL, std::min({static_cast<long long>(threadLimit()),
                                                   static_cast<long long>(g.mcuRows), byBlocks})));
    }
    std::vector<int> bounds(static_cast<std::size_t>(n) + 1);
    for (int k = 0; k <= n; ++k) bounds[k] = static_cast<int>(static_cast<long long>(k) * g.mcuRows / n);
    return bounds;
  }

  // Where the walk stands at the start of MCU row `row`: with a marker
  // between rows, the one before row r is RST((r - 1) mod 8), still to come.
  static ScanCursor cursorAt(int interval, int row) {
    ScanCursor c;
    if (interval && row > 0) c.nextRestart = (row - 1) & 7;
    return c;
  }

  // The DC predictions at the start of MCU row `row`: 0 at the start of the
  // scan or after a marker, else the last DC coded for each component before
  // the row, which is in the last MCU of the row before. A dummy block there
  // repeats the DC of the block before it, so the last real block of the
  // component counts.
  static std::array<int, kMaxScanComponents> dcAtRow(const ScanGeometry& g, int interval, int row) {
    std::array<int, kMaxScanComponents> last{};
    if (row == 0 || interval) return last;
    if (g.componentCount == 1) {
      const ScanPlane& p = g.planes[0];
      last[0] = p.blocks->block(row - 1 - p.firstRow, g.mcusPerRow - 1)[0];
      return last;
    }
    const int mx = g.mcusPerRow - 1;
    for (int b = 0; b < g.blocksInMcu; ++b) {
      const ScanPlane& p = g.planes[g.blockComponent[b]];
      const int y = (row - 1) * p.v + g.blockDy[b];
      const int x = mx * p.h + g.blockDx[b];
      if (y < p.high && x < p.wide) last[g.blockComponent[b]] = p.blocks->block(y - p.firstRow, x)[0];
    }
    return last;
  }

  bool writeSequentialScan(const ScanInfo& s) {
    ScanGeometry g;
    if (!geometry(s, g)) return false;
    const int interval = job_.options.restartPerRow ? g.rowInterval() : 0;
    const std::vector<int> bounds = chunkBounds(g, interval);
    if (job_.options.optimise) {
      std::array<SymbolCounts, 4> dcCounts{}, acCounts{};
      if (!countChunks(s, g, interval, bounds, dcCounts, acCounts)) return false;
      if (!buildAndAdoptTables(s, dcCounts, acCounts)) return false;
    }

    if (!frameHeaderWritten_) {
      writeFrameHeader();
      frameHeaderWritten_ = true;
    }
    if (!writeScanHeader(s, interval)) return false;

    std::array<DerivedTable, 4> dcDerived, acDerived;
    std::array<const DerivedTable*, kMaxScanComponents> dc{}, ac{};
    if (!deriveScanTables(s, dc_, ac_, dcDerived, acDerived, dc, ac)) return fail(4);

    BitWriter bits(out_);
    if (!codeChunks(g, interval, bounds, dc, ac, bits)) return false;
    bits.flushToByte();
    bits.finish();
    return true;
  }

  // The counting pass of a sequential scan, a piece on each thread, the
  // counts added up.
  bool countChunks(const ScanInfo& s, const ScanGeometry& g, int interval, const std::vector<int>& bounds,
                   std::array<SymbolCounts, 4>& dcCounts, std::array<SymbolCounts, 4>& acCounts) {
    const int n = static_cast<int>(bounds.size()) - 1;
    struct Tally {
      std::array<SymbolCounts, 4> dc{}, ac{};
      bool ok = true;
    };
    std::vector<Tally> tallies(static_cast<std::size_t>(n));
    runParts(n, [&](int k) {
      Tally& t = tallies[static_cast<std::size_t>(k)];
      SequentialCount enc{g, {}, {}, dcAtRow(g, interval, bounds[k])};
      for (int i = 0; i < s.count; ++i) {
        const FrameComponent& c = frame_.components[s.component[i]];
        enc.dc[i] = &t.dc[c.dcTable];
        enc.ac[i] = &t.ac[c.acTable];
      }
      ScanCursor cursor = cursorAt(interval, bounds[k]);
      t.ok = walkScanRows(g, interval, enc, cursor, bounds[k], bounds[k + 1]);
    });
    for (const Tally& t : tallies) {
      if (!t.ok) return fail(13);
      for (int table = 0; table < 4; ++table)
        for (std::size_t v = 0; v < dcCounts[table].size(); ++v) {
          dcCounts[table][v] += t.dc[table][v];
          acCounts[table][v] += t.ac[table][v];
        }
    }
    return true;
  }

  // Codes a sequential scan's data after `bits`, a piece on each thread. The
  // first piece goes straight to `bits`; the others into buffers of their
  // own, joined in order. Without markers a piece ends at any bit, so the
  // next one is coded without stuffing and shifted into place by appendBits,
  // which stuffs the bytes as they come out. With markers every piece is
  // whole bytes after the one before (padded, then RSTn).
  bool codeChunks(const ScanGeometry& g, int interval, const std::vector<int>& bounds,
                  const std::array<const DerivedTable*, kMaxScanComponents>& dc,
                  const std::array<const DerivedTable*, kMaxScanComponents>& ac, BitWriter& bits) {
    const int n = static_cast<int>(bounds.size()) - 1;
    struct Piece {
      CodedPieces bytes;
      std::size_t bitCount = 0;
      int error = 0;
    };
    std::vector<Piece> pieces(static_cast<std::size_t>(n));
    runParts(n, [&](int k) {
      Piece& piece = pieces[static_cast<std::size_t>(k)];
      try {
        ScanCursor cursor = cursorAt(interval, bounds[k]);
        if (k == 0) {
          SequentialOutput enc{bits, g, dc, ac, {}};
          if (!walkScanRows(g, interval, enc, cursor, bounds[0], bounds[1])) piece.error = 13;
          return;
        }
        BitWriter w = interval ? BitWriter(piece.bytes.buffer) : BitWriter::unstuffed(piece.bytes.buffer);
        SequentialOutput enc{w, g, dc, ac, dcAtRow(g, interval, bounds[k])};
        if (!walkScanRows(g, interval, enc, cursor, bounds[k], bounds[k + 1])) {
          piece.error = 13;
          return;
        }
        if (interval) {
          w.flushToByte();
          w.finish();
        } else {
          piece.bitCount = w.finishBits();
        }
        piece.bytes.close();
      } catch (const std::bad_alloc&) {
        piece.error = 32;
      } catch (const std::length_error&) {
        // On a worker thread an exception would end the program: a length
        // past what a vector can hold is memory that cannot be had.
        piece.error = 32;
      }
    });
    for (const Piece& piece : pieces)
      if (piece.error) return fail(piece.error);
    for (int k = 1; k < n; ++k) {
      Piece& piece = pieces[static_cast<std::size_t>(k)];
      if (interval) {
        bits.flushToByte();
        bits.finish();
        piece.bytes.appendTo(out_);
        bits = BitWriter(out_);
      } else {
        piece.bytes.appendBitsTo(bits, piece.bitCount);
      }
    }
    return true;
  }

  // Progressive scans are independent of each other once each has its own
  // statistics and tables. The statistics of later scans are counted on
  // other threads while the calling thread codes the scans in order straight
  // into the stream: nothing coded waits in memory for its turn, so the
  // pass's peak stays that of the coefficients.
  bool writeProgressiveScans() {
    const std::vector<ScanInfo> scans =
        progressiveScanList(job_.colourSpace, frame_.componentCount(), job_.options.successive);
    std::vector<ScanWork> work(scans.size());
    long long blocks = 0;
    for (std::size_t i = 0; i < scans.size(); ++i) {
      ScanWork& w = work[i];
      w.scan = scans[i];
      // A scan the geometry refuses fails when its turn comes, after the
      // scans before it, as it would on one thread.
      if (!geometry(w.scan, w.g)) {
        w.error = error_;
        continue;
      }
      w.interval = job_.options.restartPerRow ? w.g.rowInterval() : 0;
      blocks += static_cast<long long>(w.g.mcuRows) * w.g.mcusPerRow * w.g.blocksInMcu;
    }
    // The calling thread codes; the others count.
    const int workers = blocks >= job_.options.minBlocksPerChunk
                            ? std::min(threadLimit() - 1, static_cast<int>(work.size()))
                            : 0;
    return runInOrder(
        static_cast<int>(work.size()), workers,
        [&](int i) { countScan(work[static_cast<std::size_t>(i)]); },
        [&](int i) { return writeScanInTurn(work[static_cast<std::size_t>(i)]); });
  }

  // Counts a progressive scan and builds its tables. Touches nothing but `w`.
  void countScan(ScanWork& w) const {
    if (w.error) return;
    try {
      const ScanInfo& s = w.scan;
      if (!usesDc(s) && !usesAc(s)) return;
      std::array<SymbolCounts, 4> dcCounts{}, acCounts{};
      ProgressiveEncoder counter(s, nullptr);
      for (int i = 0; i < s.count; ++i) {
        const FrameComponent& c = frame_.components[s.component[i]];
        counter.setDcTable(i, nullptr, &dcCounts[c.dcTable]);
      }
      counter.setAcTable(nullptr, &acCounts[frame_.components[s.component[0]].acTable]);
      ProgressiveMcu countWalk{counter, w.g};
      if (!walkScan(w.g, w.interval, countWalk) || !counter.finish()) {
        w.error = 13;
        return;
      }
      buildTables(s, dcCounts, acCounts, w.tables, w.error);
    } catch (const std::bad_alloc&) {
      w.error = 32;
    } catch (const std::length_error&) {  // see codeChunks
      w.error = 32;
    }
  }

  // Writes a counted scan: its tables, headers and data, coded in place.
  bool writeScanInTurn(ScanWork& w) {
    if (w.error) return fail(w.error);
    adoptTables(w.tables);
    if (!frameHeaderWritten_) {
      writeFrameHeader();
      frameHeaderWritten_ = true;
    }
    if (!writeScanHeader(w.scan, w.interval)) return false;
    const ScanInfo& s = w.scan;
    std::array<DerivedTable, 4> dcDerived, acDerived;
    std::array<const DerivedTable*, kMaxScanComponents> dc{}, ac{};
    if (!deriveScanTables(s, dc_, ac_, dcDerived, acDerived, dc, ac)) return fail(4);
    BitWriter bits(out_);
    ProgressiveEncoder enc(s, &bits);
    for (int i = 0; i < s.count; ++i) enc.setDcTable(i, dc[i], nullptr);
    enc.setAcTable(ac[0], nullptr);
    ProgressiveMcu walker{enc, w.g};
    const bool ok = walkScan(w.g, w.interval, walker) && enc.finish();
    bits.finish();
    return ok || fail(13);
  }

  // The code tables of the scan's components from `dcSpecs` and `acSpecs`,
  // for the table classes the scan uses. False when a table is unusable.
  bool deriveScanTables(const ScanInfo& s, const std::array<HuffmanSpec, 4>& dcSpecs,
                        const std::array<HuffmanSpec, 4>& acSpecs, std::array<DerivedTable, 4>& dcDerived,
                        std::array<DerivedTable, 4>& acDerived,
                        std::array<const DerivedTable*, kMaxScanComponents>& dc,
                        std::array<const DerivedTable*, kMaxScanComponents>& ac) const {
    std::array<bool, 4> dcDone{}, acDone{};
    for (int i = 0; i < s.count; ++i) {
      const FrameComponent& c = frame_.components[s.component[i]];
      if (usesDc(s)) {
        if (!dcDone[c.dcTable] && !deriveTable(dcSpecs[c.dcTable], true, dcDerived[c.dcTable])) return false;
        dcDone[c.dcTable] = true;
        dc[i] = &dcDerived[c.dcTable];
      }
      if (usesAc(s)) {
        if (!acDone[c.acTable] && !deriveTable(acSpecs[c.acTable], false, acDerived[c.acTable])) return false;
        acDone[c.acTable] = true;
        ac[i] = &acDerived[c.acTable];
      }
    }
    return true;
  }

  // The scan's tables from its statistics.
  bool buildTables(const ScanInfo& s, const std::array<SymbolCounts, 4>& dcCounts,
                   const std::array<SymbolCounts, 4>& acCounts, ScanTables& t, int& errorCode) const {
    for (int i = 0; i < s.count; ++i) {
      const FrameComponent& c = frame_.components[s.component[i]];
      if (usesDc(s) && !t.dcBuilt[c.dcTable]) {
        if (!buildOptimalTable(dcCounts[c.dcTable], t.dc[c.dcTable], errorCode)) return false;
        t.dcBuilt[c.dcTable] = true;
      }
      if (usesAc(s) && !t.acBuilt[c.acTable]) {
        if (!buildOptimalTable(acCounts[c.acTable], t.ac[c.acTable], errorCode)) return false;
        t.acBuilt[c.acTable] = true;
      }
    }
    return true;
  }

  // Built tables replace the stream's; one written before is written again
  // with the next scan header.
  void adoptTables(const ScanTables& t) {
    for (int n = 0; n < 4; ++n) {
      if (t.dcBuilt[n]) {
        dc_[n] = t.dc[n];
        dcWritten_[n] = false;
      }
      if (t.acBuilt[n]) {
        ac_[n] = t.ac[n];
        acWritten_[n] = false;
      }
    }
  }

  bool buildAndAdoptTables(const ScanInfo& s, const std::array<SymbolCounts, 4>& dcCounts,
                           const std::array<SymbolCounts, 4>& acCounts) {
    ScanTables t;
    if (!buildTables(s, dcCounts, acCounts, t, error_)) return false;
    adoptTables(t);
    return true;
  }

  void writeFrameHeader() {
    bool anyWide = false;
    for (const FrameComponent& c : frame_.components) {
      int t = c.quantTable;
      if (quantWritten_[t]) continue;
      quantWritten_[t] = true;
      const QuantValues& q = job_.quant.values[t];
      bool wide = false;
      for (uint16_t v : q) wide |= v > 255;
      anyWide |= wide;
      out_.marker(kDqt);
      out_.put16(static_cast<uint16_t>(wide ? 131 : 67));
      out_.put(static_cast<uint8_t>((wide ? 0x10 : 0) | t));
      for (int k = 0; k < 64; ++k) {
        uint16_t v = q[kZigzagToNatural[k]];
        if (wide) out_.put(static_cast<uint8_t>(v >> 8));
        out_.put(static_cast<uint8_t>(v));
      }
    }

    uint8_t sof = kSof2;
    if (!frame_.progressive) {
      bool baseline = frame_.precision == 8 && !anyWide;
      for (const FrameComponent& c : frame_.components) baseline &= c.dcTable <= 1 && c.acTable <= 1;
      sof = baseline ? kSof0 : kSof1;
    }
    out_.marker(sof);
    out_.put16(static_cast<uint16_t>(8 + 3 * frame_.componentCount()));
    out_.put(static_cast<uint8_t>(frame_.precision));
    out_.put16(static_cast<uint16_t>(frame_.height));
    out_.put16(static_cast<uint16_t>(frame_.width));
    out_.put(static_cast<uint8_t>(frame_.componentCount()));
    for (const FrameComponent& c : frame_.components) {
      out_.put(c.id);
      out_.put(static_cast<uint8_t>((c.h << 4) | c.v));
      out_.put(static_cast<uint8_t>(c.quantTable));
    }
  }

  void writeDht(const HuffmanSpec& t, int classAndNumber) {
    int n = t.symbolCount();
    out_.marker(kDht);
    out_.put16(static_cast<uint16_t>(19 + n));
    out_.put(static_cast<uint8_t>(classAndNumber));
    for (int i = 1; i <= 16; ++i) out_.put(t.counts[i]);
    out_.append(t.symbols.data(), static_cast<std::size_t>(n));
  }

  bool writeScanHeader(const ScanInfo& s, int interval) {
    for (int i = 0; i < s.count; ++i) {
      const FrameComponent& c = frame_.components[s.component[i]];
      if (usesDc(s) && !dcWritten_[c.dcTable]) {
        if (!dc_[c.dcTable].defined || dc_[c.dcTable].symbolCount() > 256) return fail(4);
        writeDht(dc_[c.dcTable], c.dcTable);
        dcWritten_[c.dcTable] = true;
      }
      if (usesAc(s) && !acWritten_[c.acTable]) {
        if (!ac_[c.acTable].defined || ac_[c.acTable].symbolCount() > 256) return fail(4);
        writeDht(ac_[c.acTable], 0x10 | c.acTable);
        acWritten_[c.acTable] = true;
      }
    }
    if (interval != lastInterval_) {
      out_.marker(kDri);
      out_.put16(4);
      out_.put16(static_cast<uint16_t>(interval));
      lastInterval_ = interval;
    }
    out_.marker(kSos);
    out_.put16(static_cast<uint16_t>(6 + 2 * s.count));
    out_.put(static_cast<uint8_t>(s.count));
    for (int i = 0; i < s.count; ++i) {
      const FrameComponent& c = frame_.components[s.component[i]];
      // Progressive scans name only the table class they use.
      int td = usesDc(s) ? c.dcTable : 0;
      int ta = usesAc(s) ? c.acTable : 0;
      out_.put(c.id);
      out_.put(static_cast<uint8_t>((td << 4) | ta));
    }
    out_.put(static_cast<uint8_t>(s.ss));
    out_.put(static_cast<uint8_t>(s.se));
    out_.put(static_cast<uint8_t>((s.ah << 4) | s.al));
    return true;
  }

  const EncodeJob& job_;
  OutputBuffer& out_;
  FrameInfo frame_;
  std::array<HuffmanSpec, 4> dc_, ac_;
  std::array<bool, 4> dcWritten_{}, acWritten_{}, quantWritten_{};
  bool frameHeaderWritten_ = false;
  int lastInterval_ = 0;
  int error_ = 0;

  // State of sequential output fed by rows.
  ScanInfo rowScan_;
  ScanGeometry rowGeometry_;
  int rowInterval_ = 0;
  ScanCursor rowCursor_;
  std::array<DerivedTable, 4> rowDc_, rowAc_;
  BitWriter rowBits_;
  std::optional<SequentialOutput> rowCoder_;
  bool rowsPrepared_ = false;
  ScanCursor rowCountCursor_;
  std::array<SymbolCounts, 4> rowDcCounts_{}, rowAcCounts_{};
  std::optional<SequentialCount> rowCounter_;
};

}  // namespace

bool writeFrameAndScans(const EncodeJob& job, OutputBuffer& out, int& errorCode) {
  try {
    FrameWriter w(job, out);
    if (w.run()) return true;
    errorCode = w.error();
  } catch (const std::bad_alloc&) {
    errorCode = 32;
  }
  return false;
}

struct SequentialRowWriter::Impl {
  Impl(const EncodeJob& job, OutputBuffer& out) : writer(job, out) {}
  FrameWriter writer;
};

SequentialRowWriter::SequentialRowWriter(const EncodeJob& job, OutputBuffer& out)
    : impl_(std::make_unique<Impl>(job, out)) {}

SequentialRowWriter::~SequentialRowWriter() = default;

namespace {
// Runs one step of the writer; a failed step leaves its code, and running
// out of memory is code 32.
template <class Step>
bool guarded(FrameWriter& writer, int& errorCode, Step step) {
  try {
    if (step()) return true;
    errorCode = writer.error();
  } catch (const std::bad_alloc&) {
    errorCode = 32;
  }
  return false;
}
}  // namespace

bool SequentialRowWriter::begin(int& errorCode) {
  return guarded(impl_->writer, errorCode, [&] { return impl_->writer.beginRows(); });
}

int SequentialRowWriter::mcuRows() {
  int ignored = 0;
  return prepare(ignored) ? impl_->writer.rowCount() : 0;
}

bool SequentialRowWriter::prepare(int& errorCode) {
  return guarded(impl_->writer, errorCode, [&] { return impl_->writer.prepareRows(); });
}

bool SequentialRowWriter::countRows(int rowBegin, int rowEnd, int& errorCode) {
  return guarded(impl_->writer, errorCode, [&] { return impl_->writer.countRows(rowBegin, rowEnd); });
}

bool SequentialRowWriter::writeRows(int rowBegin, int rowEnd, int& errorCode) {
  return guarded(impl_->writer, errorCode, [&] { return impl_->writer.writeRows(rowBegin, rowEnd); });
}

bool SequentialRowWriter::finish(int& errorCode) {
  return guarded(impl_->writer, errorCode, [&] {
    impl_->writer.endRows();
    return true;
  });
}

}  // namespace fnw
