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

// Encoder requirements: bool mcu(const int16_t* const* blocks) codes one MCU
// (blocks in MCU order, their components in blockComponent);
// bool run(const int16_t* first, int n) codes n consecutive blocks of a
// one-component scan (64 coefficients apart); void restart(int number)
// handles RSTn before the next MCU.
template <class Encoder>
bool walkScan(const ScanGeometry& g, int restartInterval, Encoder& enc) {
  int restartsLeft = restartInterval;
  int nextRestart = 0;
  auto restartDue = [&]() {
    if (!restartInterval) return;
    if (restartsLeft == 0) {
      enc.restart(nextRestart);
      nextRestart = (nextRestart + 1) & 7;
      restartsLeft = restartInterval;
    }
    --restartsLeft;
  };

  if (g.componentCount == 1) {
    // Blocks of a row lie side by side: hand them over in runs that end at
    // the row's end or before the next restart marker.
    const BlockArray& a = *g.planes[0].blocks;
    for (int row = 0; row < g.mcuRows; ++row) {
      for (int col = 0; col < g.mcusPerRow;) {
        int n = g.mcusPerRow - col;
        if (restartInterval) {
          if (restartsLeft == 0) {
            enc.restart(nextRestart);
            nextRestart = (nextRestart + 1) & 7;
            restartsLeft = restartInterval;
          }
          n = std::min(n, restartsLeft);
          restartsLeft -= n;
        }
        if (!enc.run(a.block(row, col), n)) return false;
        col += n;
      }
    }
    return true;
  }

  std::array<std::array<int16_t, 64>, kMaxBlocksInMcu> dummy{};
  std::array<const int16_t*, kMaxBlocksInMcu> mcu{};
  for (int my = 0; my < g.mcuRows; ++my) {
    for (int mx = 0; mx < g.mcusPerRow; ++mx) {
      restartDue();
      for (int b = 0; b < g.blocksInMcu; ++b) {
        const ScanPlane& p = g.planes[g.blockComponent[b]];
        int row = my * p.v + g.blockDy[b];
        int col = mx * p.h + g.blockDx[b];
        if (row < p.high && col < p.wide) {
          mcu[b] = p.blocks->block(row, col);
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

}  // namespace fnw
