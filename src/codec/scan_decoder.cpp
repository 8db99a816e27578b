/*
 * Turns the scans of a stream into whole-picture coefficient arrays. allocatePlanes sizes one
 * zeroed array per component to whole MCUs. decodeAllScans then loops over the scans: it records
 * in `seen` which components each scan names and hands each scan's MCU rows to decodeScanRows,
 * until the markers after a scan end the stream. checkQuantTablesDefined reads the same `seen`, so
 * it only means something once the scan loop has filled it.
 */
#include "codec/scan_decoder.h"

#include <algorithm>
#include <array>

#include "codec/marker_reader.h"
#include "res/string_table.h"

namespace fnw {

bool allocatePlanes(const FrameInfo& frame, std::vector<BlockArray>& planes) {
  planes.clear();
  planes.resize(frame.components.size());
  for (std::size_t i = 0; i < frame.components.size(); ++i) {
    const FrameComponent& c = frame.components[i];
    // Padded to whole MCUs: with 10 MCUs per row and h = 2, the component gets 20 block columns
    // even when its own width needs fewer.
    if (!planes[i].allocate(frame.mcusPerRow * c.h, frame.mcuRows * c.v)) return false;
  }
  return true;
}

void noteScanComponents(const ReaderContext& ctx, std::vector<bool>& seen) {
  seen.resize(ctx.frame.components.size(), false);
  // Only grows `seen` and sets flags, so components named by earlier scans stay marked as the loop
  // goes on.
  for (int s = 0; s < ctx.scan.count; ++s) seen[static_cast<std::size_t>(ctx.scan.component[static_cast<std::size_t>(s)])] = true;
}

bool checkQuantTablesDefined(ReaderContext& ctx, const std::vector<bool>& seen) {
  for (std::size_t i = 0; i < ctx.frame.components.size(); ++i) {
    // Components that no scan named are skipped; indices past the end of `seen` are still checked.
    if (i < seen.size() && !seen[i]) continue;
    int t = ctx.frame.components[i].quantTable;
    // Only table numbers 0 to 3 exist, and the stream must have defined the one that is named.
    if (t < 0 || t > 3 || !ctx.quant.defined[static_cast<std::size_t>(t)]) {
      ctx.setError(msg::kBadQuantTable);
      return false;
    }
  }
  return true;
}

RowDecode decodeScanRows(ReaderContext& ctx, EntropyDecoder& decoder, std::vector<BlockArray>& planes,
                         int rowBegin, int rowEnd) {
  const FrameInfo& frame = ctx.frame;
  // Bytes well behind the read position are done with: the bit reader holds
  // at most a few bytes ahead of it and never steps back.
  constexpr std::size_t kBehind = 1 << 16;
  auto report = [&ctx] {
    // Tells the caller it may release everything more than 64 KiB behind the read position;
    // nothing is reported before the position passes that mark.
    if (ctx.consumed && ctx.pos > kBehind) ctx.consumed(ctx.pos - kBehind);
  };
  std::array<int16_t*, kMaxBlocksInMcu> ptrs{};
  // A one-component scan codes one block per MCU, so its blocks come straight from that
  // component's plane in row order.
  if (!decoder.interleaved()) {
    BlockArray& plane = planes[static_cast<std::size_t>(decoder.blockComponent(0))];
    for (int row = rowBegin; row < rowEnd; ++row) {
      if (ctx.cancelled()) return RowDecode::Failed;
      for (int col = 0; col < decoder.mcusPerRow(); ++col) {
        // Rows are relative to rowBegin, so an array holding only these rows works as well as a
        // whole-picture one.
        ptrs[0] = plane.block(row - rowBegin, col);
        if (!decoder.decodeMcu(ptrs.data())) return RowDecode::Failed;
        // When the data ends for good, the remaining blocks keep their zero values.
        if (decoder.scanDataEnded()) return RowDecode::DataEnded;
      }
      report();
    }
    return RowDecode::Ok;
  }
  for (int row = rowBegin; row < rowEnd; ++row) {
    if (ctx.cancelled()) return RowDecode::Failed;
    for (int col = 0; col < decoder.mcusPerRow(); ++col) {
      int b = 0;
      for (int s = 0; s < ctx.scan.count; ++s) {
        // An interleaved MCU gathers its blocks component by component in scan order, each as h by
        // v blocks in row order: Y with h = v = 2 fills ptrs[0..3], then Cb and Cr take one slot
        // each.
        const FrameComponent& c = frame.components[static_cast<std::size_t>(ctx.scan.component[static_cast<std::size_t>(s)])];
        BlockArray& plane = planes[static_cast<std::size_t>(c.index)];
        for (int y = 0; y < c.v; ++y)
          for (int x = 0; x < c.h; ++x)
            ptrs[static_cast<std::size_t>(b++)] = plane.block((row - rowBegin) * c.v + y, col * c.h + x);
      }
      if (!decoder.decodeMcu(ptrs.data())) return RowDecode::Failed;
      if (decoder.scanDataEnded()) return RowDecode::DataEnded;
    }
    report();
  }
  return RowDecode::Ok;
}

bool decodeAllScans(ReaderContext& ctx, EntropyDecoder& decoder, std::vector<BlockArray>& planes,
                    std::vector<bool>& seen) {
  for (;;) {
    noteScanComponents(ctx, seen);
    // In DC-only mode on a progressive stream, only DC first scans are decoded; the others are
    // passed over but still marked in `seen`.
    bool skipScan = decoder.dcOnly && ctx.frame.progressive && !decoder.isDcFirstScan();
    if (!skipScan) {
      if (!decoder.startScan()) return false;
      // DataEnded counts as success here; only Failed stops the loop.
      bool more = decodeScanRows(ctx, decoder, planes, 0, decoder.mcuRows()) != RowDecode::Failed;
      // finishScan runs even after a failed decode, before the return.
      decoder.finishScan();
      if (!more) return false;
    }
    int r = readMarkersAfterScan(ctx);
    if (r == kMarkersEnd) {
      // EOI straight after a scan that leaves coefficients uncoded, or a
      // component no scan named: the file was cut between two scans. (In
      // DC-only mode the AC scans passed over count as missing too, but the
      // search past their data has said 255 before.)
      const bool everyComponent = std::find(seen.begin(), seen.end(), false) == seen.end();
      if (!everyComponent || !decoder.progressionComplete()) ctx.setError(msg::kDataInterrupted);
      return true;
    }
    // Any marker result other than another scan or the end is a failure.
    if (r != kMarkersScan) return false;
  }
}

}  // namespace fnw
