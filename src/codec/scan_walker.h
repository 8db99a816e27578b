// Walks the MCUs of one scan in coding order, hands each MCU's blocks to an
// encoder and tells it when a restart marker is due. Interleaved scans get
// dummy blocks past the right and bottom edges of a component: all AC
// coefficients zero and the DC of the block before, so the DC difference is 0.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "codec/jpeg_frame.h"

namespace fnw {

struct ScanPlane {
  const BlockArray* blocks = nullptr;
  int wide = 0;  // the component's own blocks, without MCU padding
  int high = 0;
  int h = 1;
  int v = 1;
  // Block row of the component that `blocks` holds as its row 0: 0 for a
  // whole-picture array, later for a strip of one MCU row when a pass
  // streams row by row.
  int firstRow = 0;
};

struct ScanGeometry {
  int componentCount = 0;
  std::array<ScanPlane, kMaxScanComponents> planes{};
  int mcusPerRow = 0;
  int mcuRows = 0;
  int blocksInMcu = 0;
  // Per block of an MCU: its component in the scan and its offset in blocks.
  std::array<int, kMaxBlocksInMcu> blockComponent{};
  std::array<int, kMaxBlocksInMcu> blockDy{};
  std::array<int, kMaxBlocksInMcu> blockDx{};

  // Restart interval of one MCU row of this scan, as marker rows need it.
  int rowInterval() const { return std::min(mcusPerRow, 65535); }
};

// Where a walk stands between calls that code successive MCU rows: the
// restart countdown and the number of the next marker.
struct ScanCursor {
  int restartsLeft = 0;
  int nextRestart = 0;
};

// Encoder requirements: bool mcu(const int16_t* const* blocks) codes one MCU
// (blocks in MCU order, their components in blockComponent);
// bool run(const int16_t* first, int n) codes n consecutive blocks of a
// one-component scan (64 coefficients apart); void restart(int number)
// handles RSTn before the next MCU.
//
// Codes MCU rows [rowBegin, rowEnd) of the scan; the planes must hold those
// rows (see ScanPlane::firstRow). A cursor starts fresh with the scan and is
// carried from one call to the next.
template <class Encoder>
bool walkScanRows(const ScanGeometry& g, int restartInterval, Encoder& enc, ScanCursor& cursor,
                  int rowBegin, int rowEnd) {
  int& restartsLeft = cursor.restartsLeft;
  int& nextRestart = cursor.nextRestart;
  auto restartDue = [&]() {
    if (restartsLeft == 0) {
      enc.restart(nextRestart);
      nextRestart = (nextRestart + 1) & 7;
      restartsLeft = restartInterval;
    }
  };
  // The first MCU of a scan never follows a marker.
  if (restartInterval && rowBegin == 0) restartsLeft = restartInterval;

  if (g.componentCount == 1) {
    // Blocks of a row lie side by side: hand them over in runs that end at
    // the row's end or before the next restart marker.
    const ScanPlane& p = g.planes[0];
    for (int row = rowBegin; row < rowEnd; ++row) {
      for (int col = 0; col < g.mcusPerRow;) {
        int n = g.mcusPerRow - col;
        if (restartInterval) {
          restartDue();
          n = std::min(n, restartsLeft);
          restartsLeft -= n;
        }
        if (!enc.run(p.blocks->block(row - p.firstRow, col), n)) return false;
        col += n;
      }
    }
    return true;
  }

  std::array<std::array<int16_t, 64>, kMaxBlocksInMcu> dummy{};
  std::array<const int16_t*, kMaxBlocksInMcu> mcu{};
  for (int my = rowBegin; my < rowEnd; ++my) {
    for (int mx = 0; mx < g.mcusPerRow; ++mx) {
      if (restartInterval) {
        restartDue();
        --restartsLeft;
      }
      for (int b = 0; b < g.blocksInMcu; ++b) {
        const ScanPlane& p = g.planes[g.blockComponent[b]];
        int row = my * p.v + g.blockDy[b];
        int col = mx * p.h + g.blockDx[b];
        if (row < p.high && col < p.wide) {
          mcu[b] = p.blocks->block(row - p.firstRow, col);
        } else {
          // The first block of a component in an MCU is always real, so
          // the block before belongs to the same component.
          dummy[b][0] = mcu[b - 1][0];
          mcu[b] = dummy[b].data();
        }
      }
      if (!enc.mcu(mcu.data())) return false;
    }
  }
  return true;
}

// Codes the whole scan from whole-picture arrays.
template <class Encoder>
bool walkScan(const ScanGeometry& g, int restartInterval, Encoder& enc) {
  ScanCursor cursor;
  return walkScanRows(g, restartInterval, enc, cursor, 0, g.mcuRows);
}

}  // namespace fnw
