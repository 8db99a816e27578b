#include "codec/frame_writer.h"

#include <new>
#include <optional>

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

    std::vector<ScanInfo> scans;
    if (job_.options.progressive) {
      scans = progressiveScanList(job_.colourSpace, frame_.componentCount(), job_.options.successive);
    } else {
      if (frame_.componentCount() > kMaxScanComponents) return fail(14);
      ScanInfo s;
      s.count = frame_.componentCount();
      for (int c = 0; c < s.count; ++c) s.component[c] = c;
      scans.push_back(s);
    }
    for (const ScanInfo& s : scans)
      if (!writeScan(s)) return false;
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
    if (job_.options.optimise && !buildTables(rowScan_, rowDcCounts_, rowAcCounts_)) return false;
    writeFrameHeader();
    frameHeaderWritten_ = true;
    if (!writeScanHeader(rowScan_, rowInterval_)) return false;
    std::array<bool, 4> dcDone{}, acDone{};
    for (int i = 0; i < rowScan_.count; ++i) {
      const FrameComponent& c = frame_.components[i];
      if (!dcDone[c.dcTable] && !deriveTable(dc_[c.dcTable], true, rowDc_[c.dcTable])) return fail(4);
      if (!acDone[c.acTable] && !deriveTable(ac_[c.acTable], false, rowAc_[c.acTable])) return fail(4);
      dcDone[c.dcTable] = acDone[c.acTable] = true;
    }
    rowBits_ = BitWriter(out_);
    rowCoder_.emplace(SequentialOutput{rowBits_, rowGeometry_, {}, {}, {}});
    for (int i = 0; i < rowScan_.count; ++i) {
      rowCoder_->dc[i] = &rowDc_[frame_.components[i].dcTable];
      rowCoder_->ac[i] = &rowAc_[frame_.components[i].acTable];
    }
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

  bool writeScan(const ScanInfo& s) {
    ScanGeometry g;
    if (!geometry(s, g)) return false;
    int interval = job_.options.restartPerRow ? g.rowInterval() : 0;
    bool optimise = job_.options.optimise || job_.options.progressive;
    if (optimise && (usesDc(s) || usesAc(s)) && !gatherAndBuild(s, g, interval)) return false;

    if (!frameHeaderWritten_) {
      writeFrameHeader();
      frameHeaderWritten_ = true;
    }
    if (!writeScanHeader(s, interval)) return false;

    std::array<DerivedTable, 4> dcDerived, acDerived;
    std::array<bool, 4> dcDone{}, acDone{};
    std::array<const DerivedTable*, kMaxScanComponents> dc{}, ac{};
    for (int i = 0; i < s.count; ++i) {
      const FrameComponent& c = frame_.components[s.component[i]];
      if (usesDc(s)) {
        if (!dcDone[c.dcTable] && !deriveTable(dc_[c.dcTable], true, dcDerived[c.dcTable])) return fail(4);
        dcDone[c.dcTable] = true;
        dc[i] = &dcDerived[c.dcTable];
      }
      if (usesAc(s)) {
        if (!acDone[c.acTable] && !deriveTable(ac_[c.acTable], false, acDerived[c.acTable])) return fail(4);
        acDone[c.acTable] = true;
        ac[i] = &acDerived[c.acTable];
      }
    }

    BitWriter bits(out_);
    bool ok;
    if (job_.options.progressive) {
      ProgressiveEncoder enc(s, &bits);
      for (int i = 0; i < s.count; ++i) enc.setDcTable(i, dc[i], nullptr);
      enc.setAcTable(ac[0], nullptr);
      ProgressiveMcu walker{enc, g};
      ok = walkScan(g, interval, walker) && enc.finish();
    } else {
      SequentialOutput enc{bits, g, dc, ac, {}};
      ok = walkScan(g, interval, enc);
      bits.flushToByte();
    }
    bits.finish();
    return ok || fail(13);
  }

  // The counting pass of a scan, then its tables built from the counts.
  bool gatherAndBuild(const ScanInfo& s, const ScanGeometry& g, int interval) {
    std::array<SymbolCounts, 4> dcCounts{}, acCounts{};
    std::array<SymbolCounts*, kMaxScanComponents> dc{}, ac{};
    for (int i = 0; i < s.count; ++i) {
      const FrameComponent& c = frame_.components[s.component[i]];
      dc[i] = &dcCounts[c.dcTable];
      ac[i] = &acCounts[c.acTable];
    }
    bool ok;
    if (job_.options.progressive) {
      ProgressiveEncoder enc(s, nullptr);
      for (int i = 0; i < s.count; ++i) enc.setDcTable(i, nullptr, dc[i]);
      enc.setAcTable(nullptr, ac[0]);
      ProgressiveMcu walker{enc, g};
      ok = walkScan(g, interval, walker) && enc.finish();
    } else {
      SequentialCount enc{g, dc, ac, {}};
      ok = walkScan(g, interval, enc);
    }
    if (!ok) return fail(13);

    return buildTables(s, dcCounts, acCounts);
  }

  // The scan's tables from its statistics; tables written before are
  // written again with the next scan header.
  bool buildTables(const ScanInfo& s, const std::array<SymbolCounts, 4>& dcCounts,
                   const std::array<SymbolCounts, 4>& acCounts) {
    std::array<bool, 4> dcBuilt{}, acBuilt{};
    for (int i = 0; i < s.count; ++i) {
      const FrameComponent& c = frame_.components[s.component[i]];
      if (usesDc(s) && !dcBuilt[c.dcTable]) {
        if (!buildOptimalTable(dcCounts[c.dcTable], dc_[c.dcTable], error_)) return false;
        dcBuilt[c.dcTable] = true;
        dcWritten_[c.dcTable] = false;
      }
      if (usesAc(s) && !acBuilt[c.acTable]) {
        if (!buildOptimalTable(acCounts[c.acTable], ac_[c.acTable], error_)) return false;
        acBuilt[c.acTable] = true;
        acWritten_[c.acTable] = false;
      }
    }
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

bool SequentialRowWriter::begin(int& errorCode) {
  try {
    if (impl_->writer.beginRows()) return true;
    errorCode = impl_->writer.error();
  } catch (const std::bad_alloc&) {
    errorCode = 32;
  }
  return false;
}

int SequentialRowWriter::mcuRows() {
  int ignored = 0;
  return prepare(ignored) ? impl_->writer.rowCount() : 0;
}

bool SequentialRowWriter::prepare(int& errorCode) {
  try {
    if (impl_->writer.prepareRows()) return true;
    errorCode = impl_->writer.error();
  } catch (const std::bad_alloc&) {
    errorCode = 32;
  }
  return false;
}

bool SequentialRowWriter::countRows(int rowBegin, int rowEnd, int& errorCode) {
  try {
    if (impl_->writer.countRows(rowBegin, rowEnd)) return true;
    errorCode = impl_->writer.error();
  } catch (const std::bad_alloc&) {
    errorCode = 32;
  }
  return false;
}

bool SequentialRowWriter::writeRows(int rowBegin, int rowEnd, int& errorCode) {
  try {
    if (impl_->writer.writeRows(rowBegin, rowEnd)) return true;
    errorCode = impl_->writer.error();
  } catch (const std::bad_alloc&) {
    errorCode = 32;
  }
  return false;
}

bool SequentialRowWriter::finish(int& errorCode) {
  try {
    impl_->writer.endRows();
    return true;
  } catch (const std::bad_alloc&) {
    errorCode = 32;
  }
  return false;
}

}  // namespace fnw
