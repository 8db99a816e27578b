/*
 * Finds the JPEG thumbnail named by the IFD linked after IFD0 and rewrites it. findExifThumbnail
 * reads that IFD's thumbnail offset and length entries, checks the bytes they name, and records
 * the payload offsets of both value fields. replaceExifThumbnail and blankExifThumbnail then write
 * through those offsets, so they need the same payload bytes the lookup ran on. A replacement goes
 * in place, grows at the block's end, or is appended at an even TIFF offset, and both fields are
 * then updated.
 */
#include "codec/exif_thumbnail.h"

#include <algorithm>
#include <cstring>

#include "codec/exif_rewrite.h"

namespace fnw {

namespace {

constexpr std::size_t kEntrySize = 12;

// Payload range [begin, end) of an IFD's count, entries and link.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
  // Half-open ranges: [10,20) and [20,30) do not overlap.
  bool overlaps(std::size_t b, std::size_t e) const { return b < end && begin < e; }
};

Span ifdSpan(uint32_t tiffOffset, uint16_t count) {
  const std::size_t begin = exif::ExifBlock::payloadOffset(tiffOffset);
  // Count, entries and next-IFD link: count 3 spans 2+36+4 = 42 bytes.
  return {begin, begin + 2 + count * kEntrySize + 4};
}

void putNumber(uint8_t* field, bool isShort, uint32_t value, exif::ByteOrder order) {
  if (isShort) {
    exif::put16(field, static_cast<uint16_t>(value), order);
  } else {
    exif::put32(field, value, order);
  }
}

}  // namespace

bool findExifThumbnail(const uint8_t* payload, std::size_t size, ExifThumbnail& found) {
  exif::ExifBlock block;
  if (!block.open(payload, size)) return false;
  uint16_t count0 = 0, count1 = 0;
  uint32_t ifd1 = 0, afterIfd1 = 0;
  // A link of 0 means there is no next IFD; a link back to IFD0 would make it its own thumbnail
  // IFD.
  if (!block.ifdLink(block.firstIfd(), count0, ifd1) || ifd1 == 0 || ifd1 == block.firstIfd() ||
      !block.ifdLink(ifd1, count1, afterIfd1)) {
    return false;
  }

  bool haveOffset = false, haveLength = false;
  uint32_t offset = 0, length = 0;
  ExifThumbnail t;
  t.order = block.order();
  for (uint16_t i = 0; i < count1; ++i) {
    const std::size_t entry = exif::ExifBlock::payloadOffset(ifd1) + 2 + i * kEntrySize;
    uint16_t tag = 0, type = 0;
    uint32_t n = 0;
    // Unlike the walk, an entry that cannot be read rejects the whole lookup.
    if (!block.read16(entry, tag) || !block.read16(entry + 2, type) || !block.read32(entry + 4, n)) {
      return false;
    }
    if (tag != exif::kTagThumbnailOffset && tag != exif::kTagThumbnailLength) continue;
    // A thumbnail tag with an unexpected type or count rejects everything rather than being
    // skipped.
    if (n != 1 || (type != exif::kTypeShort && type != exif::kTypeLong)) return false;
    const bool isShort = type == exif::kTypeShort;
    uint32_t value = 0;
    if (isShort) {
      uint16_t v16 = 0;
      if (!block.read16(entry + 8, v16)) return false;
      value = v16;
    } else if (!block.read32(entry + 8, value)) {
      return false;
    }
    // A repeated tag overwrites the earlier one.
    if (tag == exif::kTagThumbnailOffset) {
      haveOffset = true;
      offset = value;
      t.offsetField = entry + 8;
      t.offsetIsShort = isShort;
    } else {
      haveLength = true;
      length = value;
      t.lengthField = entry + 8;
      t.lengthIsShort = isShort;
    }
  }
  // At least 4 bytes, so the two marker bytes read below lie inside the block.
  if (!haveOffset || !haveLength || length < 4 || !block.inside(offset, length)) return false;
  t.start = exif::ExifBlock::payloadOffset(offset);
  t.length = length;
  const std::size_t end = t.start + t.length;
  // Bytes that are also the IFDs naming them are not a thumbnail we may
  // overwrite, whatever they look like.
  if (ifdSpan(block.firstIfd(), count0).overlaps(t.start, end) ||
      ifdSpan(ifd1, count1).overlaps(t.start, end)) {
    return false;
  }
  // The data must start with the JPEG SOI marker FF D8.
  if (payload[t.start] != 0xFF || payload[t.start + 1] != 0xD8) return false;
  found = t;
  return true;
}

bool replaceExifThumbnail(std::vector<uint8_t>& payload, const ExifThumbnail& at,
                          const std::vector<uint8_t>& fresh, std::size_t maxPayload) {
  if (at.start > payload.size() || payload.size() - at.start < at.length || fresh.empty()) {
    return false;
  }
  const std::size_t oldEnd = at.start + at.length;
  // A thumbnail ending the block can grow or shrink there by resizing.
  const bool endsBlock = oldEnd == payload.size();
  std::size_t place = at.start;
  std::size_t newSize = payload.size();
  if (endsBlock) {
    newSize = at.start + fresh.size();
  } else if (fresh.size() > at.length) {
    // Appended after the block, padded to an even TIFF offset; a payload of 1001 bytes gives TIFF
    // size 995, so the thumbnail goes at 1002.
    place = payload.size() + (payload.size() - exif::kTiffStart) % 2;
    newSize = place + fresh.size();
  }
  // The offset field may be a SHORT: a place past its range cannot be named.
  const std::size_t tiffPlace = place - exif::kTiffStart;
  // Checked before any byte changes, so a refusal leaves the payload untouched.
  if (newSize > maxPayload || (at.offsetIsShort && tiffPlace > 0xFFFF) ||
      (at.lengthIsShort && fresh.size() > 0xFFFF)) {
    return false;
  }

  // The old bytes are cleared before a move.
  if (place != at.start) std::fill(payload.begin() + at.start, payload.begin() + oldEnd, 0);
  payload.resize(newSize, 0);
  if (place == at.start && !endsBlock) {
    // Shorter in its old place: what the new one does not cover is cleared.
    std::fill(payload.begin() + at.start, payload.begin() + oldEnd, 0);
  }
  std::memcpy(payload.data() + place, fresh.data(), fresh.size());
  putNumber(payload.data() + at.offsetField, at.offsetIsShort, static_cast<uint32_t>(tiffPlace),
            at.order);
  putNumber(payload.data() + at.lengthField, at.lengthIsShort, static_cast<uint32_t>(fresh.size()),
            at.order);
  return true;
}

void blankExifThumbnail(std::vector<uint8_t>& payload, const ExifThumbnail& at) {
  if (at.start > payload.size() || payload.size() - at.start < at.length) return;
  std::fill(payload.begin() + at.start, payload.begin() + at.start + at.length, 0);
  // A zero length marks the thumbnail gone; the offset field is left as it was.
  putNumber(payload.data() + at.lengthField, at.lengthIsShort, 0, at.order);
}

}  // namespace fnw
