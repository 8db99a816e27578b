#include "ops/block_transforms.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "codec/save_driver.h"

namespace fnw {

namespace {

int ceilDiv(int a, int b) { return (a + b - 1) / b; }

// A destination component's block grid after the geometry adjustment.
struct DestGrid {
  int wide = 0;      // padded blocks per row
  int high = 0;      // padded rows
  int mirrorX = 0;   // leading columns that lie in whole MCUs (the mirrorable span)
  int mirrorY = 0;
};

DestGrid destGrid(const EncodeJob& job, std::size_t index) {
  int hmax = 1, vmax = 1;
  for (const EncodeComponent& c : job.components) {
    hmax = std::max(hmax, c.h);
    vmax = std::max(vmax, c.v);
  }
  const EncodeComponent& c = job.components[index];
  DestGrid g;
  const int wib = ceilDiv(job.width * c.h, 8 * hmax);
  const int hib = ceilDiv(job.height * c.v, 8 * vmax);
  if (job.components.size() == 1) {
    // A lone component is coded block by block, not in MCUs.
    g.wide = wib;
    g.high = hib;
  } else {
    g.wide = c.h * ceilDiv(wib, c.h);
    g.high = c.v * ceilDiv(hib, c.v);
  }
  // Only whole MCUs can be mirrored: a partial one would bring its padding
  // into the picture and push real pixels out. After trimming, every moved
  // edge is whole unless the picture is smaller than one MCU, and then
  // nothing along that axis moves.
  g.mirrorX = std::min(g.wide, (job.width / (8 * hmax)) * c.h);
  g.mirrorY = std::min(g.high, (job.height / (8 * vmax)) * c.v);
  return g;
}

// Index permutation and sign of one block's coefficient mapping:
// dest[i] = sign[i] * src[from[i]].
struct CoefMap {
  std::array<uint8_t, 64> from{};
  std::array<int16_t, 64> sign{};
};

CoefMap makeMap(bool transpose, bool negOddU, bool negOddV) {
  CoefMap m;
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      const int i = 8 * v + u;
      m.from[i] = static_cast<uint8_t>(transpose ? 8 * u + v : i);
      const bool neg = (negOddU && (u & 1)) != (negOddV && (v & 1));
      m.sign[i] = neg ? -1 : 1;
    }
  }
  return m;
}

// The four sign variants of one mapping, indexed by (mirrored along x) |
// (mirrored along y) << 1, both destination axes: a mirror along x negates
// the odd columns (u), one along y the odd rows (v).
struct CoefMaps {
  std::array<CoefMap, 4> maps;
  explicit CoefMaps(bool transpose) {
    for (int k = 0; k < 4; ++k) maps[k] = makeMap(transpose, (k & 1) != 0, (k & 2) != 0);
  }
};

inline void mapBlock(const int16_t* src, int16_t* dst, const CoefMap& m) {
  for (int i = 0; i < 64; ++i) dst[i] = static_cast<int16_t>(src[m.from[i]] * m.sign[i]);
}

inline void swapBlocks(int16_t* a, int16_t* b, const CoefMap& m) {
  for (int i = 0; i < 64; ++i) {
    const int16_t ta = a[i];
    a[i] = static_cast<int16_t>(b[i] * m.sign[i]);
    b[i] = static_cast<int16_t>(ta * m.sign[i]);
  }
}

inline void signBlock(int16_t* a, const CoefMap& m) {
  for (int i = 0; i < 64; ++i) a[i] = static_cast<int16_t>(a[i] * m.sign[i]);
}

inline int mirror(int x, int span) { return x < span ? span - 1 - x : x; }

// Mirrors and the half turn, in the source array itself (its own row stride).
void transformInPlace(BlockArray& a, EditOp op, const DestGrid& g, int srcRows, int srcCols) {
  const bool onX = op == EditOp::MirrorHorizontal || op == EditOp::Rotate180;
  const bool onY = op == EditOp::MirrorVertical || op == EditOp::Rotate180;
  const CoefMaps maps(false);
  const int spanX = onX ? g.mirrorX : 0;
  const int spanY = onY ? g.mirrorY : 0;
  // Blocks outside the destination's extent are never read by the encoder.
  const int rows = std::min({onY ? g.high : srcRows, a.blocksHigh});
  const int cols = std::min({onX ? g.wide : srcCols, a.blocksWide});
  for (int y = 0; y < rows; ++y) {
    const int py = mirror(y, spanY);
    if (py < y) continue;  // the pair was handled from its other end
    for (int x = 0; x < cols; ++x) {
      const int px = mirror(x, spanX);
      if (py == y && px < x) continue;
      if (py >= a.blocksHigh || px >= a.blocksWide) continue;
      const CoefMap& m = maps.maps[(x < spanX ? 1 : 0) | (y < spanY ? 2 : 0)];
      int16_t* b1 = a.block(y, x);
      if (px == x && py == y) {
        signBlock(b1, m);
      } else {
        swapBlocks(b1, a.block(py, px), m);
      }
    }
  }
}

// The four turns that exchange the axes, from the source array into the
// workspace: destination row y comes from source column y and destination
// column x from source row x, each mirrored within its span when the op
// mirrors that destination axis. Destination blocks that no source block
// reaches keep their zero fill.
void transformTransposed(const BlockArray& src, BlockArray& dst, EditOp op, const DestGrid& g) {
  const bool onX = op == EditOp::Rotate90 || op == EditOp::Transverse;
  const bool onY = op == EditOp::Rotate270 || op == EditOp::Transverse;
  const CoefMaps maps(true);
  const int spanX = onX ? g.mirrorX : 0;
  const int spanY = onY ? g.mirrorY : 0;
  const int rows = std::min(g.high, dst.blocksHigh);
  const int cols = std::min(g.wide, dst.blocksWide);
  for (int y = 0; y < rows; ++y) {
    const int sx = mirror(y, spanY);
    if (sx >= src.blocksWide) continue;
    for (int x = 0; x < cols; ++x) {
      const int sy = mirror(x, spanX);
      if (sy >= src.blocksHigh) continue;
      const CoefMap& m = maps.maps[(x < spanX ? 1 : 0) | (y < spanY ? 2 : 0)];
      mapBlock(src.block(sy, sx), dst.block(y, x), m);
    }
  }
}

void transposeTable(QuantValues& q) {
  for (int i = 0; i < 8; ++i) {
    for (int j = i + 1; j < 8; ++j) std::swap(q[8 * i + j], q[8 * j + i]);
  }
}

void trimRight(EncodeJob& job) {
  int hmax = 1;
  for (const EncodeComponent& c : job.components) hmax = std::max(hmax, c.h);
  const int n = job.width / (8 * hmax);
  if (n > 0) job.width = n * 8 * hmax;
}

void trimBottom(EncodeJob& job) {
  int vmax = 1;
  for (const EncodeComponent& c : job.components) vmax = std::max(vmax, c.v);
  const int n = job.height / (8 * vmax);
  if (n > 0) job.height = n * 8 * vmax;
}

}  // namespace

bool transposesAxes(EditOp op) {
  return op == EditOp::Rotate90 || op == EditOp::Rotate270 || op == EditOp::Transpose ||
         op == EditOp::Transverse;
}

bool isBlockTransform(EditOp op) {
  const int v = static_cast<int>(op);
  return v >= static_cast<int>(EditOp::Rotate90) && v <= static_cast<int>(EditOp::Transverse);
}

bool needsWorkspace(EditOp op) { return transposesAxes(op); }

bool allocateTransposedWorkspace(const TransformSource& source, TransformRequest& request) {
  const int count = std::min<int>(request.outComponents, static_cast<int>(source.planes.size()));
  for (int i = 0; i < count && i < kMaxComponents; ++i) {
    const BlockArray& s = source.planes[i];
    if (!request.workspace[i].allocate(s.blocksHigh, s.blocksWide)) return false;
  }
  request.usesWorkspace = true;
  return true;
}

void adjustGeometry(EncodeJob& job, EditOp op) {
  if (transposesAxes(op)) {
    std::swap(job.width, job.height);
    for (EncodeComponent& c : job.components) std::swap(c.h, c.v);
    // The coefficient that moves from (u, v) to (v, u) keeps its step.
    for (QuantValues& q : job.quant.values) transposeTable(q);
  }
  switch (op) {
    case EditOp::Rotate90:
    case EditOp::MirrorHorizontal:
      trimRight(job);
      break;
    case EditOp::Rotate270:
    case EditOp::MirrorVertical:
      trimBottom(job);
      break;
    case EditOp::Transverse:
    case EditOp::Rotate180:
      trimRight(job);
      trimBottom(job);
      break;
    default:
      break;
  }
}

bool applyBlockTransform(EncodeJob& job, TransformSource& source, TransformRequest& request,
                         int& errorCode) {
  const EditOp op = request.op;
  for (std::size_t i = 0; i < job.components.size(); ++i) {
    if (i >= source.planes.size() || source.planes[i].coef.empty()) {
      errorCode = kErrMissingBlocks;
      return false;
    }
    const DestGrid g = destGrid(job, i);
    BlockArray& src = source.planes[i];
    if (transposesAxes(op)) {
      if (i >= request.workspace.size() || request.workspace[i].coef.empty()) {
        errorCode = kErrMissingBlocks;
        return false;
      }
      transformTransposed(src, request.workspace[i], op, g);
    } else {
      const int srcRows = i < source.frame.components.size()
                              ? source.frame.components[i].heightInBlocks
                              : src.blocksHigh;
      const int srcCols = i < source.frame.components.size()
                              ? source.frame.components[i].widthInBlocks
                              : src.blocksWide;
      transformInPlace(src, op, g, srcRows, srcCols);
    }
  }
  return true;
}

}  // namespace fnw
