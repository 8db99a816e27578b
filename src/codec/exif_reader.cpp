/*
 * Checks an Exif APP1 payload as a small TIFF structure and reads its entries. open() validates
 * the signature, byte-order mark and the number 42, and keeps the view and IFD0's offset. Every
 * later read goes through read16/read32, which check against the payload size, or through
 * inside(), which checks TIFF-relative ranges. walkIfds recurses depth-first into pointed-to IFDs
 * with one shared list of entered offsets. readExif uses that walk to pick out orientation and
 * date.
 */
#include "codec/exif_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace fnw {

namespace exif {

namespace {
// Tag 2 bytes, type 2, count 4, value field 4.
constexpr std::size_t kEntrySize = 12;
}  // namespace

bool ExifBlock::open(const uint8_t* payload, std::size_t size) {
  static constexpr uint8_t kSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
  // Cleared first, so a failed open leaves data_ null and every read after it returns false.
  data_ = nullptr;
  size_ = 0;
  // The shortest header is 14 bytes: 6 of signature, then 2 for the byte order, 2 for 42 and 4 for
  // IFD0's offset.
  if (payload == nullptr || size < kTiffStart + 8) return false;
  if (std::memcmp(payload, kSignature, sizeof kSignature) != 0) return false;
  const uint8_t a = payload[kTiffStart];
  const uint8_t b = payload[kTiffStart + 1];
  if (a == 'I' && b == 'I') {
    order_ = ByteOrder::Little;
  } else if (a == 'M' && b == 'M') {
    order_ = ByteOrder::Big;
  } else {
    return false;
  }
  // Set before the magic check because read16/read32 refuse while data_ is null; they are cleared
  // again on failure.
  data_ = payload;
  size_ = size;
  uint16_t magic = 0;
  // IFD0's offset is not range-checked here; walkIfd and ifdLink check it with inside() before
  // use.
  if (!read16(kTiffStart + 2, magic) || magic != 42 || !read32(kTiffStart + 4, firstIfd_)) {
    data_ = nullptr;
    size_ = 0;
    return false;
  }
  return true;
}

bool ExifBlock::inside(uint64_t tiffOffset, uint64_t length) const {
  const uint64_t tiffSize = size_ - kTiffStart;  // open() made sure size_ > kTiffStart
  // Written as a subtraction so nothing can overflow, e.g. tiffSize 100 and offset 98: length 2
  // passes, 3 fails.
  return tiffOffset <= tiffSize && length <= tiffSize - tiffOffset;
}

bool ExifBlock::read16(std::size_t at, uint16_t& out) const {
  // at > size_ is tested first so size_ - at cannot wrap.
  if (data_ == nullptr || at > size_ || size_ - at < 2) return false;
  const uint8_t* p = data_ + at;
  // Bytes 2A 00 read as 42 in little-endian order and 0x2A00 in big-endian.
  out = order_ == ByteOrder::Little ? static_cast<uint16_t>(p[0] | (p[1] << 8))
                                    : static_cast<uint16_t>((p[0] << 8) | p[1]);
  return true;
}

bool ExifBlock::read32(std::size_t at, uint32_t& out) const {
  if (data_ == nullptr || at > size_ || size_ - at < 4) return false;
  const uint8_t* p = data_ + at;
  if (order_ == ByteOrder::Little) {
    out = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
          (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  } else {
    out = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
          (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
  }
  return true;
}

WalkResult ExifBlock::walkIfds(const std::function<void(const IfdEntry&)>& visit) const {
  if (data_ == nullptr) return WalkResult::FirstIfdOutside;
  // Shared by every nested call, so the repeat check and the kMaxIfds cap hold over the whole
  // walk.
  std::vector<uint32_t> entered;
  return walkIfd(firstIfd_, entered, visit);
}

WalkResult ExifBlock::walkIfd(uint32_t tiffOffset, std::vector<uint32_t>& entered,
                              const std::function<void(const IfdEntry&)>& visit) const {
  uint16_t count = 0;
  // Nested calls return the same codes, but their results are ignored, so only IFD0's failure
  // reaches the caller.
  if (!inside(tiffOffset, 2) || !read16(payloadOffset(tiffOffset), count)) {
    return WalkResult::FirstIfdOutside;
  }
  if (count > kMaxEntries) return WalkResult::FirstIfdTooLong;
  // Recorded before the entries are read, so an entry pointing back at this IFD is refused.
  entered.push_back(tiffOffset);

  for (uint32_t i = 0; i < count; ++i) {
    // 64-bit sum so a large offset cannot wrap; an IFD at 8 has entries at 10, 22, 34 and so on.
    const uint64_t entryTiff = static_cast<uint64_t>(tiffOffset) + 2 + i * kEntrySize;
    // Entries run on in order, so the first one past the end ends the IFD.
    if (!inside(entryTiff, kEntrySize)) break;
    IfdEntry e;
    e.entryOffset = kTiffStart + static_cast<std::size_t>(entryTiff);
    // These reads cannot fail, as inside() has just covered all 12 bytes.
    read16(e.entryOffset, e.tag);
    read16(e.entryOffset + 2, e.type);
    read32(e.entryOffset + 4, e.count);
    read32(e.entryOffset + 8, e.value);
    // The pointer entry itself is visited before the IFD it points to is walked.
    visit(e);

    if (e.tag == kTagExifIfdPointer && entered.size() < kMaxIfds &&
        std::find(entered.begin(), entered.end(), e.value) == entered.end()) {
      // A nested IFD that cannot be read is simply not walked.
      walkIfd(e.value, entered, visit);
    }
  }
  return WalkResult::Walked;
}

bool ExifBlock::ifdLink(uint32_t tiffOffset, uint16_t& count, uint32_t& next) const {
  if (data_ == nullptr || !inside(tiffOffset, 2) || !read16(payloadOffset(tiffOffset), count)) {
    return false;
  }
  if (count > kMaxEntries) return false;
  // The link follows the last entry: count 2 at offset 8 puts it at 8+2+24 = 34.
  const uint64_t link = static_cast<uint64_t>(tiffOffset) + 2 + count * kEntrySize;
  return inside(link, 4) && read32(kTiffStart + static_cast<std::size_t>(link), next);
}

}  // namespace exif

bool readExif(const uint8_t* payload, std::size_t size, ExifFacts& facts) {
  exif::ExifBlock block;
  if (!block.open(payload, size)) return false;

  bool found = false;
  block.walkIfds([&](const exif::IfdEntry& e) {
    if (e.tag == exif::kTagOrientation && e.type == exif::kTypeShort && e.count == 1) {
      // A single SHORT sits in the first two bytes of the value field.
      uint16_t v = 0;
      block.read16(e.valueFieldOffset(), v);
      facts.orientation = v;
      found = true;
    } else if (e.tag == exif::kTagDateTimeOriginal && e.type == exif::kTypeAscii &&
               e.count == exif::kDateLength) {
      // An ASCII value longer than 4 bytes lies at TIFF offset e.value; if it is outside the
      // block, only this entry is skipped.
      if (!block.inside(e.value, exif::kDateLength)) return;
      const char* text =
          reinterpret_cast<const char*>(block.bytes() + exif::ExifBlock::payloadOffset(e.value));
      // The 20th byte is the terminator; a shorter text ends at its own zero.
      facts.date.assign(text, std::find(text, text + exif::kDateLength - 1, '\0'));
      found = true;
    }
  });
  return found;
}

}  // namespace fnw
