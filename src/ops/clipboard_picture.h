// Device-independent bitmaps converted to the pixel-image layout: the
// clipboard picture of the paste command, and (through bmp_file.h) BMP files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "codec/message_sink.h"
#include "codec/pixel_image.h"

namespace fnw {

namespace literal {
inline constexpr std::string_view kNoClipboardPicture = "クリップボードに画像データがありません";
inline constexpr std::string_view kClipboardHeaderSize = "クリップボードヘッダサイズエラー";
inline constexpr std::string_view kCompressionUnsupported = "圧縮には対応していません";
inline constexpr std::string_view kFormatUnsupported = "この形式には対応していません";
}  // namespace literal

// The parts of a bitmap that the conversion reads; every pointer range has
// been checked against the data by whoever filled this in.
struct DibLayout {
  int width = 0;
  int height = 0;        // always positive
  bool topDown = false;  // the header's height was negative
  int bitCount = 0;      // 1, 4, 8, 16, 24 or 32
  std::array<uint32_t, 3> masks{};  // red, green, blue; used for 16 and 32 bits
  const uint8_t* palette = nullptr;  // 4 bytes per entry: blue, green, red, unused
  int paletteEntries = 0;
  const uint8_t* bits = nullptr;
  std::size_t bitsSize = 0;
};

// Converts to 24 bits bottom-up. Palette indexes past the palette give
// black. False (nothing sent anywhere) when the bits are too short or the
// output cannot be allocated; `outOfMemory` tells which.
bool convertDib(const DibLayout& layout, PixelImage& out, bool& outOfMemory);

// The same, reporting a failure: "この形式には対応していません" for bits cut
// short, message 213 when memory runs out.
std::optional<PixelImage> convertDibReporting(const DibLayout& layout, MessageSink& sink);

// Reads the header fields shared by clipboard bitmaps and BMP files from
// `info` (an info header of `headerSize` bytes) and checks compression and
// depth, reporting "圧縮には対応していません" or "この形式には対応していません".
// Fills width, height, topDown, bitCount and the masks (defaults, or those
// of a V4/V5 header with bit fields); for a 40-byte header with bit fields
// `masksAfterHeader` is set and the caller reads them after the header.
struct DibHeaderFacts {
  DibLayout layout;
  uint32_t compression = 0;
  uint32_t colourCount = 0;     // the header's palette size, 0 for the default
  bool masksAfterHeader = false;
  int defaultPaletteEntries() const;
};
bool readDibHeader(const uint8_t* info, std::size_t size, DibHeaderFacts& facts, MessageSink& sink);

// The clipboard's bitmap (header, optional masks, palette, bits) in memory;
// an empty range means the clipboard holds none. Reports the failure and
// returns nothing.
std::optional<PixelImage> readClipboardPicture(const uint8_t* dib, std::size_t size,
                                               MessageSink& sink);

}  // namespace fnw
