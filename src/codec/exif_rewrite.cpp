#include "codec/exif_rewrite.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "codec/exif_reader.h"

namespace fnw {

namespace {

constexpr std::size_t kDateLength = 20;  // 19 characters and the terminator

// One pending change: `length` bytes at payload offset `at`. Changes are
// collected during the walk and applied after it, so a damaged block whose
// value offsets point into its own IFDs cannot change what the walk reads.
struct Patch {
  std::size_t at;
  uint8_t bytes[kDateLength];
  std::size_t length;
};

// The value field of a single SHORT or LONG entry: a SHORT sits left-justified
// with the remaining two bytes zero.
Patch numberPatch(const exif::IfdEntry& e, uint32_t value, exif::ByteOrder order) {
  Patch p{e.valueFieldOffset(), {}, 4};
  if (e.type == exif::kTypeShort) {
    exif::put16(p.bytes, static_cast<uint16_t>(value), order);
  } else {
    exif::put32(p.bytes, value, order);
  }
  return p;
}

Patch datePatch(std::size_t at, const platform::LocalTime& t) {
  Patch p{at, {}, kDateLength};
  char text[64];
  std::snprintf(text, sizeof text, "%4d:%02d:%02d %02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  // 19 characters and the terminator, whatever the clock said.
  std::memcpy(p.bytes, text, kDateLength - 1);
  p.bytes[kDateLength - 1] = 0;
  return p;
}

}  // namespace

namespace exif {

void put16(uint8_t* p, uint16_t v, ByteOrder order) {
  if (order == ByteOrder::Little) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  } else {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
  }
}

void put32(uint8_t* p, uint32_t v, ByteOrder order) {
  if (order == ByteOrder::Little) {
    put16(p, static_cast<uint16_t>(v), order);
    put16(p + 2, static_cast<uint16_t>(v >> 16), order);
  } else {
    put16(p, static_cast<uint16_t>(v >> 16), order);
    put16(p + 2, static_cast<uint16_t>(v), order);
  }
}

}  // namespace exif

bool isExifPayload(const uint8_t* payload, std::size_t size) {
  static constexpr uint8_t kSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
  return payload != nullptr && size >= sizeof kSignature &&
         std::memcmp(payload, kSignature, sizeof kSignature) == 0;
}

ExifRewriteResult rewriteExif(uint8_t* payload, std::size_t size, const ExifUpdate& update) {
  exif::ExifBlock block;
  if (!block.open(payload, size)) return ExifRewriteResult::Rejected;

  std::vector<Patch> patches;
  const exif::ByteOrder order = block.order();
  const exif::WalkResult walked = block.walkIfds([&](const exif::IfdEntry& e) {
    const bool number = (e.type == exif::kTypeShort || e.type == exif::kTypeLong) && e.count == 1;
    switch (e.tag) {
      case exif::kTagImageWidth:
      case exif::kTagPixelXDimension:
        if (number) patches.push_back(numberPatch(e, static_cast<uint32_t>(update.width), order));
        break;
      case exif::kTagImageHeight:
      case exif::kTagPixelYDimension:
        if (number) patches.push_back(numberPatch(e, static_cast<uint32_t>(update.height), order));
        break;
      case exif::kTagOrientation:
        if (update.resetOrientation && e.type == exif::kTypeShort && e.count == 1) {
          patches.push_back(numberPatch(e, 1, order));
        }
        break;
      case exif::kTagDateTime:
        if (e.type == exif::kTypeAscii && e.count == kDateLength &&
            block.inside(e.value, kDateLength)) {
          patches.push_back(datePatch(exif::ExifBlock::payloadOffset(e.value), update.now));
        }
        break;
      default:
        break;
    }
  });
  if (walked != exif::WalkResult::Walked) return ExifRewriteResult::Rejected;

  for (const Patch& p : patches) {
    // The walker only hands out entries and offsets inside the block; check
    // again so that this function stays safe on its own.
    if (p.at > size || size - p.at < p.length) continue;
    std::memcpy(payload + p.at, p.bytes, p.length);
  }
  return ExifRewriteResult::Rewritten;
}

}  // namespace fnw
