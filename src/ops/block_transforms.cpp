#include "ops/block_transforms.h"

#include <algorithm>
#include <array>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "codec/save_driver.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Sign pattern of one block's coefficient mapping, as destination-row lane
// masks: lane u of row v is negated when its mask lane is all ones. A mirror
// along x negates the odd columns (u), one along y the odd rows (v).
struct SignRows {
  std::array<std::array<int16_t, 8>, 8> mask{};
  bool any = false;
  SignRows(bool oddU, bool oddV) {
    any = oddU || oddV;
    for (int v = 0; v < 8; ++v) {
      for (int u = 0; u < 8; ++u) {
        const bool neg = (oddU && (u & 1)) != (oddV && (v & 1));
        mask[v][u] = neg ? int16_t{-1} : int16_t{0};
      }
    }
  }
};

// The four sign variants, indexed by (mirrored along x) | (mirrored along y) << 1.
struct SignTable {
  std::array<SignRows, 4> rows{SignRows(false, false), SignRows(true, false),
                               SignRows(false, true), SignRows(true, true)};
};

const SignTable& signTable() {
  static const SignTable table;  // immutable after construction
  return table;
}

#ifdef __SSE2__
inline __m128i loadRow(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void storeRow(int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// (x ^ m) - m negates the lanes where m is all ones.
inline __m128i applySign(__m128i x, __m128i m) { return _mm_sub_epi16(_mm_xor_si128(x, m), m); }
#endif

inline int16_t signed16(int16_t x, int16_t m) { return static_cast<int16_t>((x ^ m) - m); }

// dest(u, v) = sign * src(v, u).
inline void transposeBlock(const int16_t* src, int16_t* dst, const SignRows& sign) {
#ifdef __SSE2__
  const __m128i r0 = loadRow(src), r1 = loadRow(src + 8), r2 = loadRow(src + 16),
                r3 = loadRow(src + 24), r4 = loadRow(src + 32), r5 = loadRow(src + 40),
                r6 = loadRow(src + 48), r7 = loadRow(src + 56);
  const __m128i t0 = _mm_unpacklo_epi16(r0, r1), t1 = _mm_unpackhi_epi16(r0, r1);
  const __m128i t2 = _mm_unpacklo_epi16(r2, r3), t3 = _mm_unpackhi_epi16(r2, r3);
  const __m128i t4 = _mm_unpacklo_epi16(r4, r5), t5 = _mm_unpackhi_epi16(r4, r5);
  const __m128i t6 = _mm_unpacklo_epi16(r6, r7), t7 = _mm_unpackhi_epi16(r6, r7);
  const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
  const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
  const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
  const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
  __m128i c[8] = {_mm_unpacklo_epi64(u0, u4), _mm_unpackhi_epi64(u0, u4),
                  _mm_unpacklo_epi64(u1, u5), _mm_unpackhi_epi64(u1, u5),
                  _mm_unpacklo_epi64(u2, u6), _mm_unpackhi_epi64(u2, u6),
                  _mm_unpacklo_epi64(u3, u7), _mm_unpackhi_epi64(u3, u7)};
  for (int v = 0; v < 8; ++v) {
    storeRow(dst + 8 * v, sign.any ? applySign(c[v], loadRow(sign.mask[v].data())) : c[v]);
  }
#else
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) dst[8 * v + u] = signed16(src[8 * u + v], sign.mask[v][u]);
  }
#endif
}

// Exchanges two blocks, each taking the other's coefficients with the sign.
inline void swapBlocks(int16_t* a, int16_t* b, const SignRows& sign) {
#ifdef __SSE2__
  for (int v = 0; v < 8; ++v) {
    const __m128i m = loadRow(sign.mask[v].data());
    const __m128i ra = loadRow(a + 8 * v), rb = loadRow(b + 8 * v);
    storeRow(a + 8 * v, applySign(rb, m));
    storeRow(b + 8 * v, applySign(ra, m));
  }
#else
  for (int i = 0; i < 64; ++i) {
    const int16_t ta = a[i];
    a[i] = signed16(b[i], sign.mask[i / 8][i % 8]);
    b[i] = signed16(ta, sign.mask[i / 8][i % 8]);
  }
#endif
}

inline void signBlock(int16_t* a, const SignRows& sign) {
  for (int i = 0; i < 64; ++i) a[i] = signed16(a[i], sign.mask[i / 8][i % 8]);
}

// Runs fn(first, last) over [0, count) in a few slices on their own threads
// when the work is large enough to pay for them. The slices share nothing
// but the arrays, of which each writes its own part.
template <class Fn>
void forSlices(int count, long long blocks, Fn fn) {
  constexpr long long kBlocksPerThread = 1 << 15;
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  const int threads = static_cast<int>(
      std::min<long long>({4, static_cast<long long>(hw), std::max(1LL, blocks / kBlocksPerThread),
                           static_cast<long long>(std::max(1, count))}));
  if (threads <= 1) {
    fn(0, count);
    return;
  }
  std::vector<std::thread> workers;
  const int step = (count + threads - 1) / threads;
  try {
    for (int t = 1; t < threads; ++t) {
      const int first = std::min(count, t * step), last = std::min(count, (t + 1) * step);
      if (first < last) workers.emplace_back(fn, first, last);
    }
  } catch (const std::system_error&) {
    // No thread to be had: the slices not started run here.
    const int done = 1 + static_cast<int>(workers.size());
    fn(std::min(count, done * step), count);
  }
  fn(0, std::min(count, step));
  for (std::thread& w : workers) w.join();
}

inline int mirror(int x, int span) { return x < span ? span - 1 - x : x; }

// Mirrors and the half turn, in the source array itself (its own row stride).
void transformInPlace(BlockArray& a, EditOp op, const DestGrid& g, int srcRows, int srcCols) {
  const bool onX = op == EditOp::MirrorHorizontal || op == EditOp::Rotate180;
  const bool onY = op == EditOp::MirrorVertical || op == EditOp::Rotate180;
  const SignTable& signs = signTable();
  const int spanX = onX ? g.mirrorX : 0;
  const int spanY = onY ? g.mirrorY : 0;
  // Blocks outside the destination's extent are never read by the encoder.
  const int rows = std::min({onY ? g.high : srcRows, a.blocksHigh});
  const int cols = std::min({onX ? g.wide : srcCols, a.blocksWide});
  // A pair of rows belongs to the slice holding the upper one.
  forSlices(rows, static_cast<long long>(rows) * cols, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const int py = mirror(y, spanY);
      if (py < y) continue;  // the pair was handled from its other end
      for (int x = 0; x < cols; ++x) {
        const int px = mirror(x, spanX);
        if (py == y && px < x) continue;
        if (py >= a.blocksHigh || px >= a.blocksWide) continue;
        const SignRows& m = signs.rows[(x < spanX ? 1 : 0) | (y < spanY ? 2 : 0)];
        int16_t* b1 = a.block(y, x);
        if (px == x && py == y) {
          signBlock(b1, m);
        } else {
          swapBlocks(b1, a.block(py, px), m);
        }
      }
    }
  });
}

// The four turns that exchange the axes, from the source array into the
// workspace: destination row y comes from source column y and destination
// column x from source row x, each mirrored within its span when the op
// mirrors that destination axis. Destination blocks that no source block
// reaches keep their zero fill.
void transformTransposed(const BlockArray& src, BlockArray& dst, EditOp op, const DestGrid& g) {
  const bool onX = op == EditOp::Rotate90 || op == EditOp::Transverse;
  const bool onY = op == EditOp::Rotate270 || op == EditOp::Transverse;
  const SignTable& signs = signTable();
  const int spanX = onX ? g.mirrorX : 0;
  const int spanY = onY ? g.mirrorY : 0;
  const int rows = std::min(g.high, dst.blocksHigh);
  const int cols = std::min(g.wide, dst.blocksWide);
  // Tiles of destination blocks, so that the source, read across its rows,
  // stays in cache.
  constexpr int kTile = 16;
  const int tileRows = (rows + kTile - 1) / kTile;
  forSlices(tileRows, static_cast<long long>(rows) * cols, [&](int firstTile, int lastTile) {
    for (int y0 = firstTile * kTile; y0 < std::min(rows, lastTile * kTile); y0 += kTile) {
      const int y1 = std::min(rows, y0 + kTile);
      for (int x0 = 0; x0 < cols; x0 += kTile) {
        const int x1 = std::min(cols, x0 + kTile);
        for (int y = y0; y < y1; ++y) {
          const int sx = mirror(y, spanY);
          if (sx >= src.blocksWide) continue;
          int16_t* out = dst.block(y, x0);
          for (int x = x0; x < x1; ++x, out += 64) {
            const int sy = mirror(x, spanX);
            if (sy >= src.blocksHigh) continue;
            transposeBlock(src.block(sy, sx), out,
                           signs.rows[(x < spanX ? 1 : 0) | (y < spanY ? 2 : 0)]);
          }
        }
      }
    }
  });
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
