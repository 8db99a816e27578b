// Frame, component and scan descriptions as read from a stream, and the
// whole-picture coefficient arrays that multi-scan decodes and save passes use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "codec/open_image.h"

namespace fnw {

inline constexpr int kMaxComponents = 10;
inline constexpr int kMaxScanComponents = 4;
inline constexpr int kMaxBlocksInMcu = 10;
inline constexpr int kMaxDimension = 65500;

struct FrameComponent {
  uint8_t id = 0;
  int index = 0;
  int h = 1;
  int v = 1;
  int quantTable = 0;
  int dcTable = 0;  // of the current scan
  int acTable = 0;
  int widthInBlocks = 0;   // ceil(width * H / (8 * Hmax))
  int heightInBlocks = 0;  // ceil(height * V / (8 * Vmax))
  int sampleWidth = 0;     // ceil(width * H / Hmax)
  int sampleHeight = 0;
};

struct FrameInfo {
  uint8_t sofMarker = 0;
  int precision = 0;
  int width = 0;
  int height = 0;
  bool progressive = false;
  bool arithmetic = false;
  int hmax = 1;
  int vmax = 1;
  int mcusPerRow = 0;  // interleaved MCU columns
  int mcuRows = 0;     // ceil(height / (8 * Vmax))
  bool hasMultipleScans = false;
  std::vector<FrameComponent> components;

  int componentCount() const { return static_cast<int>(components.size()); }
  McuGeometry mcuGeometry() const;
  // Fills hmax/vmax, block and sample sizes and the MCU counts.
  void computeGeometry();
};

struct ScanInfo {
  int count = 0;
  std::array<int, kMaxScanComponents> component{};  // indexes into the frame
  int ss = 0;
  int se = 63;
  int ah = 0;
  int al = 0;
};

// Huffman table as defined by a DHT segment.
struct HuffmanSpec {
  std::array<uint8_t, 17> counts{};  // counts[0] unused (zero)
  std::array<uint8_t, 256> symbols{};
  bool defined = false;
  int symbolCount() const;
};

// Standard tables of T.81 Annex K.3.
const HuffmanSpec& standardDcLuminance();
const HuffmanSpec& standardDcChrominance();
const HuffmanSpec& standardAcLuminance();
const HuffmanSpec& standardAcChrominance();

// Zig-zag index -> natural (row-major) index, with 16 extra entries of 63 so
// that a damaged run past the end of the block stays inside it.
extern const std::array<uint8_t, 80> kZigzagToNatural;

// Memory for coefficient arrays: taken zeroed from calloc, whose large
// blocks are fresh pages the system has zeroed already, and left as it is
// when the vector grows into it, so a picture's arrays are not written twice
// before the decode fills them. Only a freshly allocated vector may rely on
// elements it grew by being zero.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(std::size_t n) {
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) { std::free(p); }
  template <class U>
  void construct(U*) noexcept {}  // value-initialisation: the memory is zero
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const ZeroedAllocator<U>&) const { return true; }
};

using CoefficientVector = std::vector<int16_t, ZeroedAllocator<int16_t>>;

// Coefficient blocks of one component: 64 quantised values per block in
// natural order. Rows and columns are padded to whole MCUs.
struct BlockArray {
  int blocksWide = 0;
  int blocksHigh = 0;
  CoefficientVector coef;

  bool allocate(int wide, int high);
  int16_t* block(int row, int col) {
    return coef.data() + (static_cast<std::size_t>(row) * blocksWide + col) * 64;
  }
  const int16_t* block(int row, int col) const {
    return coef.data() + (static_cast<std::size_t>(row) * blocksWide + col) * 64;
  }
};

}  // namespace fnw
