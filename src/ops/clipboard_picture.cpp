/*
 * Turns device-independent bitmaps into 24-bit pixel images. readDibHeader parses and checks the
 * header fields shared by clipboard and BMP data; a caller then finds masks, palette and bits and
 * fills the DibLayout, and convertDibReporting runs convertDib and turns a failure into a message.
 * readClipboardPicture is that caller for a packed clipboard bitmap, whose palette and bits follow
 * the header directly, with no offset field.
 */
#include "ops/clipboard_picture.h"

#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "res/string_table.h"

namespace fnw {

namespace {

constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
constexpr std::size_t kInfoHeaderSize = 40;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// The channel under `mask`, moved so that the mask's top bit is bit 7.
uint8_t channel(uint32_t pixel, uint32_t mask) {
  // A zero mask has no top bit, so the channel reads 0.
  if (mask == 0) return 0;
  const int top = 31 - std::countl_zero(mask);
  const uint32_t v = pixel & mask;
  // The channel's top bit lands on bit 7 and the bits below stay zero: mask 0x001F with pixel 0x1F
  // gives 0x1F << 3 = 248, and mask 0x7C00 gives the same by shifting right 7.
  return static_cast<uint8_t>(top >= 7 ? v >> (top - 7) : v << (7 - top));
}

std::size_t dibStride(int width, int bitCount) {
  // Rows are padded to 32 bits: 3 pixels at 24 bits take 72 bits, rounded up to 96, so 12 bytes.
  return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32) * 4;
}

}  // namespace

int DibHeaderFacts::defaultPaletteEntries() const {
  switch (layout.bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

bool readDibHeader(const uint8_t* info, std::size_t size, DibHeaderFacts& facts, MessageSink& sink) {
  if (info == nullptr || size < kInfoHeaderSize) {
    sink.report(literal::kFormatUnsupported);
    return false;
  }
  const int32_t width = static_cast<int32_t>(le32(info + 4));
  const int32_t height = static_cast<int32_t>(le32(info + 8));
  const int bitCount = le16(info + 14);
  facts.compression = le32(info + 16);
  facts.colourCount = le32(info + 32);
  if (facts.compression != kCompressionNone && facts.compression != kCompressionBitFields) {
    sink.report(literal::kCompressionUnsupported);
    return false;
  }
  const bool depthKnown = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                          bitCount == 24 || bitCount == 32;
  // Sizes the pixel-image layout cannot hold are refused as a format too.
  if (!depthKnown || width <= 0 || height == 0 || height == std::numeric_limits<int32_t>::min()) {
    sink.report(literal::kFormatUnsupported);
    return false;
  }
  DibLayout& l = facts.layout;
  l.width = width;
  l.height = height < 0 ? -height : height;
  l.topDown = height < 0;
  l.bitCount = bitCount;
  l.masks = bitCount == 16 ? std::array<uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                           : std::array<uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
  facts.masksAfterHeader = false;
  if (facts.compression == kCompressionBitFields) {
    // Masks at bytes 40..51 exist only in headers of 52 bytes or more.
    if (size >= kInfoHeaderSize + 12) {
      l.masks = {le32(info + 40), le32(info + 44), le32(info + 48)};
    } else {
      facts.masksAfterHeader = true;
    }
  }
  return true;
}

bool convertDib(const DibLayout& layout, PixelImage& out, bool& outOfMemory) {
  outOfMemory = false;
  const std::size_t stride = dibStride(layout.width, layout.bitCount);
  if (layout.bits == nullptr || layout.height <= 0 ||
      layout.bitsSize / stride < static_cast<std::size_t>(layout.height)) {
    return false;
  }
  try {
    // A false return and a thrown bad_alloc from allocate both end as out of memory.
    if (!out.allocate(layout.width, layout.height)) return outOfMemory = true, false;
  } catch (const std::bad_alloc&) {
    return outOfMemory = true, false;
  }
  const bool paletted = layout.bitCount <= 8;
  for (int stored = 0; stored < layout.height; ++stored) {
    const uint8_t* src = layout.bits + static_cast<std::size_t>(stored) * stride;
    // Stored rows of a bottom-up bitmap run from the bottom, like ours.
    uint8_t* dst = out.row(layout.topDown ? stored : layout.height - 1 - stored);
    for (int x = 0; x < layout.width; ++x) {
      uint8_t* d = dst + 3 * static_cast<std::size_t>(x);
      if (paletted) {
        const int perByte = 8 / layout.bitCount;
        // Pixels are packed from the high bits: at 1 bit, x = 0 takes shift 7; at 4 bits, x = 1
        // takes shift 0, the low nibble.
        const int shift = 8 - layout.bitCount * (1 + x % perByte);
        const int index = (src[x / perByte] >> shift) & ((1 << layout.bitCount) - 1);
        if (index < layout.paletteEntries && layout.palette != nullptr) {
          // Palette entries and 24-bit pixels are copied in their stored blue, green, red order,
          // and the mask path below also writes blue first, so each output pixel has that order.
          std::memcpy(d, layout.palette + 4 * static_cast<std::size_t>(index), 3);
        } else {
          d[0] = d[1] = d[2] = 0;
        }
        continue;
      }
      uint32_t pixel = 0;
      switch (layout.bitCount) {
        case 24:
          std::memcpy(d, src + 3 * static_cast<std::size_t>(x), 3);
          continue;
        case 16:
          pixel = le16(src + 2 * static_cast<std::size_t>(x));
          break;
        default:
          pixel = le32(src + 4 * static_cast<std::size_t>(x));
          break;
      }
      d[0] = channel(pixel, layout.masks[2]);
      d[1] = channel(pixel, layout.masks[1]);
      d[2] = channel(pixel, layout.masks[0]);
    }
  }
  return true;
}

std::optional<PixelImage> convertDibReporting(const DibLayout& layout, MessageSink& sink) {
  PixelImage picture;
  bool outOfMemory = false;
  if (convertDib(layout, picture, outOfMemory)) return picture;
  if (outOfMemory) {
    sink.report(msg::kOutOfMemory);
  } else {
    sink.report(literal::kFormatUnsupported);
  }
  return std::nullopt;
}

std::optional<PixelImage> readClipboardPicture(const uint8_t* dib, std::size_t size,
                                               MessageSink& sink) {
  if (dib == nullptr || size == 0) {
    sink.report(literal::kNoClipboardPicture);
    return std::nullopt;
  }
  // Only the plain 40-byte header is accepted here, while BMP files also take V4 and V5 headers.
  if (size < kInfoHeaderSize || le32(dib) != kInfoHeaderSize) {
    sink.report(literal::kClipboardHeaderSize);
    return std::nullopt;
  }
  DibHeaderFacts facts;
  if (!readDibHeader(dib, kInfoHeaderSize, facts, sink)) return std::nullopt;
  std::size_t offset = kInfoHeaderSize;
  if (facts.masksAfterHeader) {
    if (size < offset + 12) {
      sink.report(literal::kFormatUnsupported);
      return std::nullopt;
    }
    facts.layout.masks = {le32(dib + offset), le32(dib + offset + 4), le32(dib + offset + 8)};
    offset += 12;
  }
  const uint64_t entries =
      facts.colourCount != 0 ? facts.colourCount : static_cast<uint64_t>(facts.defaultPaletteEntries());
  // A palette that does not fit is refused, where a BMP file would cut it; the 64-bit product
  // keeps a large colour count from wrapping.
  if (entries * 4 > size - offset) {
    sink.report(literal::kFormatUnsupported);
    return std::nullopt;
  }
  facts.layout.palette = dib + offset;
  facts.layout.paletteEntries = static_cast<int>(entries);
  // The bits start straight after the palette, since a packed bitmap has no pixel offset.
  offset += static_cast<std::size_t>(entries) * 4;
  facts.layout.bits = dib + offset;
  facts.layout.bitsSize = size - offset;

  return convertDibReporting(facts.layout, sink);
}

}  // namespace fnw
