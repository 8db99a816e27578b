/*
 * Finds single bright or dark pixels and pixel pairs in a three-byte-per-pixel picture, then
 * builds a repaired square for each from its surroundings. findHoles tests every interior pixel
 * with holeAt, which runs brightHoleAt on each channel, and records positions with size 0.
 * correctHole needs a size of 1..10 to work. It copies the square and a one-pixel border into a
 * HoleWorkArea and overwrites it ring by ring from the outside in, following kRingSteps.
 * holePasteList turns the finished entries into parallel image and rectangle lists.
 */
#include "ops/hole_finder.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "res/string_table.h"

namespace fnw {

namespace {

// One replaced pixel of a ring and the three pixels whose mean it gets, as
// (dy, dx): column x + dx, row y - dy for an odd ring, y + 1 - dy for an even
// one (dy counts upwards).
// Each step: the target, then its three sources.
constexpr int8_t kRingSteps[][4][2] = {
    // ring 2
    {{0, 0}, {-1, -1}, {-1, 1}, {1, -1}},
    {{0, 1}, {-1, 0}, {-1, 2}, {1, 2}},
    {{1, 1}, {0, 2}, {2, 0}, {2, 2}},
    {{1, 0}, {0, -1}, {2, -1}, {2, 1}},
    // ring 3
    {{-1, -1}, {-2, -2}, {-2, -1}, {-1, -2}},
    {{-1, 0}, {-2, -1}, {-2, 0}, {-2, 1}},
    {{-1, 1}, {-2, 1}, {-2, 2}, {-1, 2}},
    {{0, 1}, {-1, 2}, {0, 2}, {1, 2}},
    {{1, 1}, {1, 2}, {2, 1}, {2, 2}},
    {{1, 0}, {2, -1}, {2, 0}, {2, 1}},
    {{1, -1}, {1, -2}, {2, -2}, {2, -1}},
    {{0, -1}, {-1, -2}, {0, -2}, {1, -2}},
    // ring 4
    {{-1, 0}, {-2, -1}, {-2, 1}, {-1, -1}},
    {{-1, 1}, {-2, 0}, {-2, 2}, {-1, 2}},
    {{0, 2}, {-1, 2}, {-1, 3}, {1, 3}},
    {{1, 2}, {0, 3}, {2, 2}, {2, 3}},
    {{2, 1}, {2, 2}, {3, 0}, {3, 2}},
    {{2, 0}, {2, -1}, {3, -1}, {3, 1}},
    {{1, -1}, {0, -2}, {2, -2}, {2, -1}},
    {{0, -1}, {-1, -2}, {-1, -1}, {1, -2}},
    // ring 5
    {{-2, -1}, {-3, -2}, {-3, -1}, {-2, -2}},
    {{-2, 0}, {-3, -1}, {-3, 0}, {-3, 1}},
    {{-2, 1}, {-3, 1}, {-3, 2}, {-2, 2}},
    {{-1, 2}, {-2, 2}, {-2, 3}, {-1, 3}},
    {{0, 2}, {-1, 3}, {0, 3}, {1, 3}},
    {{1, 2}, {1, 3}, {2, 2}, {2, 3}},
    {{2, 1}, {2, 2}, {3, 1}, {3, 2}},
    {{2, 0}, {3, -1}, {3, 0}, {3, 1}},
    {{2, -1}, {2, -2}, {3, -2}, {3, -1}},
    {{1, -2}, {1, -3}, {2, -3}, {2, -2}},
    {{0, -2}, {-1, -3}, {0, -3}, {1, -3}},
    {{-1, -2}, {-2, -3}, {-2, -2}, {-1, -3}},
    // ring 6
    {{-2, 0}, {-3, -1}, {-3, 1}, {-2, -1}},
    {{-2, 1}, {-3, 0}, {-3, 2}, {-2, 2}},
    {{-1, 2}, {-2, 2}, {-2, 3}, {-1, 3}},
    {{0, 3}, {-1, 3}, {-1, 4}, {1, 4}},
    {{1, 3}, {0, 4}, {2, 3}, {2, 4}},
    {{2, 2}, {2, 3}, {3, 2}, {3, 3}},
    {{3, 1}, {3, 2}, {4, 0}, {4, 2}},
    {{3, 0}, {3, -1}, {4, -1}, {4, 1}},
    {{2, -1}, {2, -2}, {3, -2}, {3, -1}},
    {{1, -2}, {0, -3}, {2, -3}, {2, -2}},
    {{0, -2}, {-1, -3}, {-1, -2}, {1, -3}},
    {{-1, -1}, {-2, -2}, {-2, -1}, {-1, -2}},
    // ring 7
    {{-3, -1}, {-4, -2}, {-4, -1}, {-3, -2}},
    {{-3, 0}, {-4, -1}, {-4, 0}, {-4, 1}},
    {{-3, 1}, {-4, 1}, {-4, 2}, {-3, 2}},
    {{-2, 2}, {-3, 2}, {-3, 3}, {-2, 3}},
    {{-1, 3}, {-2, 3}, {-2, 4}, {-1, 4}},
    {{0, 3}, {-1, 4}, {0, 4}, {1, 4}},
    {{1, 3}, {1, 4}, {2, 3}, {2, 4}},
    {{2, 2}, {2, 3}, {3, 2}, {3, 3}},
    {{3, 1}, {3, 2}, {4, 1}, {4, 2}},
    {{3, 0}, {4, -1}, {4, 0}, {4, 1}},
    {{3, -1}, {3, -2}, {4, -2}, {4, -1}},
    {{2, -2}, {2, -3}, {3, -3}, {3, -2}},
    {{1, -3}, {1, -4}, {2, -4}, {2, -3}},
    {{0, -3}, {-1, -4}, {0, -4}, {1, -4}},
    {{-1, -3}, {-2, -4}, {-2, -3}, {-1, -4}},
    {{-2, -2}, {-3, -3}, {-3, -2}, {-2, -3}},
    // ring 8
    {{-3, 0}, {-4, -1}, {-4, 1}, {-3, -1}},
    {{-3, 1}, {-4, 0}, {-4, 2}, {-3, 2}},
    {{-2, 2}, {-3, 2}, {-3, 3}, {-2, 3}},
    {{-1, 3}, {-2, 3}, {-2, 4}, {-1, 4}},
    {{0, 4}, {-1, 4}, {-1, 5}, {1, 5}},
    {{1, 4}, {0, 5}, {2, 4}, {2, 5}},
    {{2, 3}, {2, 4}, {3, 3}, {3, 4}},
    {{3, 2}, {3, 3}, {4, 2}, {4, 3}},
    {{4, 1}, {4, 2}, {5, 0}, {5, 2}},
    {{4, 0}, {4, -1}, {5, -1}, {5, 1}},
    {{3, -1}, {3, -2}, {4, -2}, {4, -1}},
    {{2, -2}, {2, -3}, {3, -3}, {3, -2}},
    {{1, -3}, {0, -4}, {2, -4}, {2, -3}},
    {{0, -3}, {-1, -4}, {-1, -3}, {1, -4}},
    {{-1, -2}, {-2, -3}, {-2, -2}, {-1, -3}},
    {{-2, -1}, {-3, -2}, {-3, -1}, {-2, -2}},
    // ring 9
    {{-4, -1}, {-5, -2}, {-5, -1}, {-4, -2}},
    {{-4, 0}, {-5, -1}, {-5, 0}, {-5, 1}},
    {{-4, 1}, {-5, 1}, {-5, 2}, {-4, 2}},
    {{-3, 2}, {-4, 2}, {-4, 3}, {-3, 3}},
    {{-2, 3}, {-3, 3}, {-3, 4}, {-2, 4}},
    {{-1, 4}, {-2, 4}, {-2, 5}, {-1, 5}},
    {{0, 4}, {-1, 5}, {0, 5}, {1, 5}},
    {{1, 4}, {1, 5}, {2, 4}, {2, 5}},
    {{2, 3}, {2, 4}, {3, 3}, {3, 4}},
    {{3, 2}, {3, 3}, {4, 2}, {4, 3}},
    {{4, 1}, {4, 2}, {5, 1}, {5, 2}},
    {{4, 0}, {5, -1}, {5, 0}, {5, 1}},
    {{4, -1}, {4, -2}, {5, -2}, {5, -1}},
    {{3, -2}, {3, -3}, {4, -3}, {4, -2}},
    {{2, -3}, {2, -4}, {3, -4}, {3, -3}},
    {{1, -4}, {1, -5}, {2, -5}, {2, -4}},
    {{0, -4}, {-1, -5}, {0, -5}, {1, -5}},
    {{-1, -4}, {-2, -5}, {-2, -4}, {-1, -5}},
    {{-2, -3}, {-3, -4}, {-3, -3}, {-2, -4}},
    {{-3, -2}, {-4, -3}, {-4, -2}, {-3, -3}},
    // ring 10
    {{-4, 0}, {-5, -1}, {-5, 1}, {-4, -1}},
    {{-4, 1}, {-5, 0}, {-5, 2}, {-4, 2}},
    {{-3, 2}, {-4, 2}, {-4, 3}, {-3, 3}},
    {{-2, 3}, {-3, 3}, {-3, 4}, {-2, 4}},
    {{-1, 4}, {-2, 4}, {-2, 5}, {-1, 5}},
    {{0, 5}, {-1, 5}, {-1, 6}, {1, 6}},
    {{1, 5}, {0, 6}, {2, 5}, {2, 6}},
    {{2, 4}, {2, 5}, {3, 4}, {3, 5}},
    {{3, 3}, {3, 4}, {4, 3}, {4, 4}},
    {{4, 2}, {4, 3}, {5, 2}, {5, 3}},
    {{5, 1}, {5, 2}, {6, 0}, {6, 2}},
    {{5, 0}, {5, -1}, {6, -1}, {6, 1}},
    {{4, -1}, {4, -2}, {5, -2}, {5, -1}},
    {{3, -2}, {3, -3}, {4, -3}, {4, -2}},
    {{2, -3}, {2, -4}, {3, -4}, {3, -3}},
    {{1, -4}, {0, -5}, {2, -5}, {2, -4}},
    {{0, -4}, {-1, -5}, {-1, -4}, {1, -5}},
    {{-1, -3}, {-2, -4}, {-2, -3}, {-1, -4}},
    {{-2, -2}, {-3, -3}, {-3, -2}, {-2, -3}},
    {{-3, -1}, {-4, -2}, {-4, -1}, {-3, -2}},
};

// First step of ring k (2..10) in kRingSteps; ring k ends where k + 1 starts.
constexpr std::array<int, 12> kRingStart = {0, 0, 0, 4, 12, 20, 32, 44, 60, 76, 96, 116};
// The table length must match kRingStart's last entry, or the last ring's loop would run past the
// table.
static_assert(sizeof(kRingSteps) / sizeof(kRingSteps[0]) == 116);

// Every pixel a ring touches lies in its square or the one-pixel border
// around it, which is all the work area holds.
constexpr bool ringsStayNearSquare() {
  // This runs at compile time. For each size 2..10 it takes the square's offsets plus one pixel on
  // each side, measured in the ring's own (dy, dx) frame.
  for (int k = 2; k <= kMaxHoleSize; ++k) {
    // An odd k centres the square on the pixel, so k = 5 gives -3..3. For an even k, rows count up
    // from y + 1, so k = 4 gives -2..3 for both dy and dx.
    const int lo = k % 2 == 1 ? -(k - 1) / 2 - 1 : -k / 2;
    const int hi = k % 2 == 1 ? (k - 1) / 2 + 1 : k / 2 + 1;
    for (int i = kRingStart[k]; i < kRingStart[k + 1]; ++i) {
      for (const auto& p : kRingSteps[i]) {
        if (p[0] < lo || p[0] > hi || p[1] < lo || p[1] > hi) return false;
      }
    }
  }
  return true;
}
static_assert(ringsStayNearSquare());

// The bright-hole test at (x, y) on one channel. `v(dx, dy)` gives the
// channel's value at a neighbour (dy counting downwards); a dark hole is the
// same test on inverted values.
template <typename V>
bool brightHoleAt(V v, int threshold, int x, int y, int width, int height) {
  // d0 is the level every neighbour that is not a pair partner must stay strictly below. With
  // threshold 56 and a centre of 200, d0 is 144, so 143 passes and 144 fails. holeAt has already
  // checked the upper-left neighbour this way.
  const int centre = v(0, 0);
  const int d0 = centre - threshold;
  // The neighbours are checked clockwise, starting with the two above.
  if (!(v(0, -1) < d0 && v(1, -1) < d0)) return false;

  // A right neighbour at or above d0 turns the candidate into a horizontal pair, which is judged
  // by the seven pixels around both.
  const bool horizontalPair = v(1, 0) >= d0;
  if (horizontalPair) {
    // findHoles only keeps x + 1 inside the picture, but the pair's ring reaches x + 2.
    if (x > width - 3) return false;
    // The partner sets the pair's level. With threshold 56 and a right pixel of 180, limit is 124:
    // the centre must be at least 124 and all seven surrounding pixels below 124.
    const int limit = v(1, 0) - threshold;
    if (centre < limit) return false;
    static constexpr int kAround[7][2] = {{0, -1}, {1, -1}, {2, -1}, {2, 0}, {2, 1}, {1, 1}, {0, 1}};
    for (const auto& a : kAround) {
      if (!(v(a[0], a[1]) < limit)) return false;
    }
  }
  if (!(v(1, 1) < d0)) return false;
  // The pixel below may be a vertical partner, which needs y + 2 inside the picture. If the right
  // neighbour has already paired, a bright pixel below rules the candidate out.
  if (!(v(0, 1) < d0)) {
    // A vertical pair, unless the pixel already pairs to the right.
    if (horizontalPair || y > height - 3) return false;
    const int limit = v(0, 1) - threshold;
    if (centre < limit) return false;
    static constexpr int kAround[7][2] = {{1, 0}, {1, 1}, {1, 2}, {0, 2}, {-1, 2}, {-1, 1}, {-1, 0}};
    for (const auto& a : kAround) {
      if (!(v(a[0], a[1]) < limit)) return false;
    }
  }
  return v(-1, 1) < d0 && v(-1, 0) < d0;
}

// A hole in any one channel is enough. The upper-left neighbour decides which test a channel gets:
// brighter by more than the threshold means the bright test, darker means the dark test, and
// anything within the threshold means no hole in that channel.
bool holeAt(const PixelImage& picture, int threshold, int x, int y) {
  for (int c = 0; c < 3; ++c) {  // blue, green, red
    // Reads byte c of each pixel. Offsets of -1..1 stay inside the picture because findHoles skips
    // the edge pixels.
    auto value = [&](int dx, int dy) -> int {
      return picture.row(y + dy)[static_cast<std::size_t>(x + dx) * 3 + c];
    };
    const int centre = value(0, 0);
    const int upperLeft = value(-1, -1);
    bool hole = false;
    if (centre - upperLeft > threshold) {
      hole = brightHoleAt(value, threshold, x, y, picture.width, picture.height);
    } else if (upperLeft - centre > threshold) {
      // Inverting turns a dark hole into a bright one. For example, a centre of 30 under an
      // upper-left of 200 becomes 225 under 55.
      auto inverted = [&](int dx, int dy) { return 255 - value(dx, dy); };
      hole = brightHoleAt(inverted, threshold, x, y, picture.width, picture.height);
    }
    if (hole) return true;
  }
  return false;
}

// The square and a one-pixel border around it, which the rings read from.
class HoleWorkArea {
 public:
  // The grid starts one pixel up and to the left of the square and is size + 2 on each side, so a
  // size-5 square gets a 7 x 7 grid. Cells outside the picture read as grey 128.
  HoleWorkArea(const PixelImage& picture, const PixelRect& square)
      : left_(square.left - 1), top_(square.top - 1), side_(square.width() + 2) {
    for (int gy = 0; gy < side_; ++gy) {
      for (int gx = 0; gx < side_; ++gx) {
        const int px = left_ + gx;
        const int py = top_ + gy;
        uint8_t* out = at(px, py);
        if (px >= 0 && py >= 0 && px < picture.width && py < picture.height) {
          const uint8_t* in = picture.row(py) + static_cast<std::size_t>(px) * 3;
          std::copy(in, in + 3, out);
        } else {
          std::fill(out, out + 3, uint8_t{128});
        }
      }
    }
  }

  // Takes picture coordinates, not grid ones, and checks no range. Callers must stay within the
  // square and its border, which ringsStayNearSquare guarantees for the ring table.
  uint8_t* at(int px, int py) {
    return cells_.data() + (static_cast<std::size_t>(py - top_) * side_ + (px - left_)) * 3;
  }

 private:
  int left_;
  int top_;
  int side_;
  std::array<uint8_t, (kMaxHoleSize + 2) * (kMaxHoleSize + 2) * 3> cells_{};
};

}  // namespace

// (size - 1) / 2 pixels go before the reference pixel. Size 3 at x = 10 spans 9..11, and size 4
// spans 9..12. Right and bottom are one past the last pixel.
PixelRect holeSquare(int x, int y, int size) {
  PixelRect r;
  r.left = x - (size - 1) / 2;
  r.top = y - (size - 1) / 2;
  r.right = r.left + size;
  r.bottom = r.top + size;
  return r;
}

bool squareInside(const PixelRect& square, const PixelImage& picture) {
  return square.left >= 0 && square.top >= 0 && square.right <= picture.width &&
         square.bottom <= picture.height;
}

bool findHoles(const PixelImage& picture, int sensitivity, std::vector<HoleEntry>& holes,
               MessageSink& sink) {
  holes.clear();
  if (sensitivity < 1 || sensitivity > 255) sensitivity = kDefaultHoleSensitivity;
  const int threshold = 256 - sensitivity;
  // Edge rows and columns are skipped so that every tested pixel has all eight neighbours. A
  // picture under 3 pixels wide or high finds nothing and returns true.
  for (int y = 1; y < picture.height - 1; ++y) {
    for (int x = 1; x < picture.width - 1; ++x) {
      if (!holeAt(picture, threshold, x, y)) continue;
      // Once 99 entries are held, size() + 1 reaches 100, so the next find fails.
      if (static_cast<int>(holes.size()) + 1 >= kHoleListCapacity) {
        holes.clear();
        sink.report(msg::kTooManyHoles);
        return false;
      }
      HoleEntry entry;
      entry.x = x;
      entry.y = y;
      holes.push_back(std::move(entry));
    }
  }
  return true;
}

bool correctHole(const PixelImage& picture, HoleEntry& entry, HoleBounds bounds) {
  entry.pixels = PixelImage{};
  const int n = entry.size;
  if (n < 1 || n > kMaxHoleSize) return false;
  const PixelRect square = holeSquare(entry.x, entry.y, n);
  // With GreyOutside, a square that leaves the picture goes on, and the work area fills the
  // missing cells with grey.
  if (bounds == HoleBounds::Inside && !squareInside(square, picture)) return false;
  // Far outside, the work area's coordinates would overflow; such a square
  // holds only grey anyway.
  constexpr int kFar = 1 << 29;
  if (square.left < -kFar || square.top < -kFar || square.right > kFar || square.bottom > kFar) {
    return false;
  }

  HoleWorkArea area(picture, square);
  // Rings run from size n inward in steps of 2: n = 5 runs rings 5 and 3, and n = 1 runs none.
  // Each step writes straight into the area, so later steps read values that were already
  // replaced, and the table's order shapes the result.
  for (int k = n; k > 1; k -= 2) {
    // dy counts upward, so the row is rowBase - dy. Even rings use y + 1 as their base, to fit a
    // square whose middle four pixels start at y.
    const int rowBase = (k % 2 == 1) ? entry.y : entry.y + 1;
    for (int i = kRingStart[k]; i < kRingStart[k + 1]; ++i) {
      const auto& step = kRingSteps[i];
      int sum[3] = {0, 0, 0};
      for (int s = 1; s <= 3; ++s) {
        const uint8_t* src = area.at(entry.x + step[s][1], rowBase - step[s][0]);
        for (int c = 0; c < 3; ++c) sum[c] += src[c];
      }
      uint8_t* target = area.at(entry.x + step[0][1], rowBase - step[0][0]);
      // The mean truncates: 10, 10 and 11 give 31 / 3 = 10.
      for (int c = 0; c < 3; ++c) target[c] = static_cast<uint8_t>(sum[c] / 3);
    }
  }
  // The rings leave an odd square's centre untouched, so it gets the truncated mean of its eight
  // neighbours. When n is 1, those neighbours are the picture's own pixels or grey.
  if (n % 2 == 1) {
    int sum[3] = {0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const uint8_t* src = area.at(entry.x + dx, entry.y + dy);
        for (int c = 0; c < 3; ++c) sum[c] += src[c];
      }
    }
    uint8_t* centre = area.at(entry.x, entry.y);
    for (int c = 0; c < 3; ++c) centre[c] = static_cast<uint8_t>(sum[c] / 8);
  }

  if (!entry.pixels.allocate(n, n)) return false;
  for (int row = 0; row < n; ++row) {
    // Each grid row is contiguous, so the n pixels after the border cell copy out as one run of n
    // * 3 bytes.
    const uint8_t* src = area.at(square.left, square.top + row);
    std::copy(src, src + static_cast<std::size_t>(n) * 3, entry.pixels.row(row));
  }
  return true;
}

void holePasteList(const std::vector<HoleEntry>& entries, std::vector<PixelImage>& images,
                   std::vector<PixelRect>& rectangles) {
  // Both lists are cleared and then filled together, so images[i] always belongs at rectangles[i].
  images.clear();
  rectangles.clear();
  for (const HoleEntry& e : entries) {
    // Entries are skipped when they have no size, or when their pixels do not match that size
    // (never corrected, or the correction failed).
    if (e.size <= 0 || e.pixels.width != e.size || e.pixels.height != e.size) continue;
    images.push_back(e.pixels);
    rectangles.push_back(holeSquare(e.x, e.y, e.size));
  }
}

}  // namespace fnw
