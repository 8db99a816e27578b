/*
 * Reads a BMP file from disk or memory into a pixel image, reporting the reason whenever it
 * cannot. readBmpBytes checks the 14-byte file header and the info header size, lets readDibHeader
 * take the fields shared with clipboard bitmaps, reads masks that follow a 40-byte header, bounds
 * the palette by the pixel offset, and passes the finished layout to convertDibReporting.
 */
#include "ops/bmp_file.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "ops/clipboard_picture.h"
#include "platform/file_io.h"
#include "res/string_table.h"

namespace fnw {

namespace {

constexpr std::size_t kFileHeaderSize = 14;

uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Info headers with the layout of the 40-byte one at their start: the plain
// one, the two short extensions with masks, V4 and V5.
bool knownInfoSize(uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

}  // namespace

std::optional<PixelImage> readBmpBytes(const uint8_t* data, std::size_t size, MessageSink& sink) {
  // At least 18 bytes are needed so that both the pixel offset at byte 10 and the info size at
  // byte 14 lie inside the data.
  if (data == nullptr || size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') {
    sink.report(literal::kFormatUnsupported);
    return std::nullopt;
  }
  const uint32_t pixelOffset = le32(data + 10);
  const uint32_t infoSize = le32(data + kFileHeaderSize);
  // The whole info header must fit after the file header; size is already at least 18 here, so the
  // subtraction cannot wrap.
  if (!knownInfoSize(infoSize) || infoSize > size - kFileHeaderSize) {
    sink.report(literal::kFormatUnsupported);
    return std::nullopt;
  }
  DibHeaderFacts facts;
  if (!readDibHeader(data + kFileHeaderSize, infoSize, facts, sink)) return std::nullopt;
  std::size_t offset = kFileHeaderSize + infoSize;
  if (facts.masksAfterHeader) {
    if (size - offset < 12) {
      sink.report(literal::kFormatUnsupported);
      return std::nullopt;
    }
    facts.layout.masks = {le32(data + offset), le32(data + offset + 4), le32(data + offset + 8)};
    offset += 12;
  }
  uint64_t entries = facts.colourCount != 0 ? facts.colourCount
                                            : static_cast<uint64_t>(facts.defaultPaletteEntries());
  // The palette cannot run into the pixels; tools that pad between the two
  // are fine, the file header says where the pixels start.
  if (pixelOffset < offset || pixelOffset > size) {
    sink.report(literal::kFormatUnsupported);
    return std::nullopt;
  }
  // A palette too big for the gap before the pixels is cut rather than refused: 256 declared
  // entries with a 64-byte gap give 16. The 64-bit product keeps a huge colour count from
  // wrapping.
  if (entries * 4 > pixelOffset - offset) entries = (pixelOffset - offset) / 4;
  facts.layout.palette = data + offset;
  facts.layout.paletteEntries = static_cast<int>(entries);
  facts.layout.bits = data + pixelOffset;
  facts.layout.bitsSize = size - pixelOffset;

  return convertDibReporting(facts.layout, sink);
}

std::optional<PixelImage> readBmpFile(const std::string& path, MessageSink& sink) {
  std::vector<uint8_t> bytes;
  switch (platform::readWholeFile(path, bytes)) {
    case platform::ReadStatus::Ok:
      break;
    case platform::ReadStatus::TooLarge:
      sink.report(literal::kTooLargeToRead);
      return std::nullopt;
    case platform::ReadStatus::CannotRead:
      sink.report(literal::kCannotRead, std::strerror(errno));
      return std::nullopt;
  }
  return readBmpBytes(bytes.data(), bytes.size(), sink);
}

}  // namespace fnw
