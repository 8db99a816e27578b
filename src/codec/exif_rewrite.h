// Bringing a kept Exif block up to date when a picture is saved: the picture
// size tags get the size of the written frame, the orientation can be reset to
// "upright" after the picture itself was turned, and the file date gets the
// time of the save. The block is changed in place and never changes length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/exif_reader.h"
#include "platform/local_time.h"

namespace fnw {

namespace exif {
constexpr uint16_t kTagImageWidth = 256;
constexpr uint16_t kTagImageHeight = 257;
constexpr uint16_t kTagDateTime = 306;
constexpr uint16_t kTagPixelXDimension = 40962;
constexpr uint16_t kTagPixelYDimension = 40963;

// Writes a number into the block in its byte order. The caller has made sure
// that two (four) bytes at `p` belong to the block.
void put16(uint8_t* p, uint16_t v, ByteOrder order);
void put32(uint8_t* p, uint32_t v, ByteOrder order);
}  // namespace exif

// True when an APP1 payload announces itself as Exif ("Exif" and two zero
// bytes). Other APP1 payloads (XMP and the like) are not Exif blocks at all.
bool isExifPayload(const uint8_t* payload, std::size_t size);

struct ExifUpdate {
  int width = 0;
  int height = 0;
  bool resetOrientation = false;
  platform::LocalTime now;
};

enum class ExifRewriteResult {
  Rewritten,  // the block is valid (tags that were present are updated)
  Rejected,   // bad header, or IFD0 missing or longer than 100 entries
};

// Rewrites the tags of IFD0 and of the Exif IFD it points to. Every read and
// write is bounds-checked against `size`, so any byte sequence is safe; a
// rejected block is left untouched.
ExifRewriteResult rewriteExif(uint8_t* payload, std::size_t size, const ExifUpdate& update);

}  // namespace fnw
