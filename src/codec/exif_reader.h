// Reading the shooting date and the orientation out of an Exif APP1 block.
//
// The block is a small TIFF structure: a byte-order mark, the number 42, and
// IFDs of 12-byte entries whose offsets count from the TIFF header (payload
// offset 6). ExifBlock does the header checks and every bounds-checked read;
// walkIfds visits IFD0 and, at the place of its pointer entry, the Exif IFD.
// Saving rewrites a few tags in place with the same walk, so the walker hands
// out payload offsets of the entries rather than copies of their values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "codec/open_image.h"

namespace fnw {

namespace exif {

constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagDateTimeOriginal = 36867;
constexpr uint16_t kTagExifIfdPointer = 34665;

// Exif dates are 19 characters ("YYYY:MM:DD HH:MM:SS") and a terminating zero.
constexpr uint32_t kDateLength = 20;

constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;

// Offset of the TIFF header inside the APP1 payload ("Exif" 00 00 precede it).
constexpr std::size_t kTiffStart = 6;
// An IFD claiming more entries than this is taken as damage and not read.
constexpr uint16_t kMaxEntries = 100;
// Real blocks have two IFDs on the walk (IFD0 and the Exif IFD); a walk that
// would enter more is following damaged pointers and stops entering them.
constexpr std::size_t kMaxIfds = 16;

enum class ByteOrder { Little, Big };

// One 12-byte IFD entry as found in the block.
struct IfdEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;           // the 4-byte value field read as a 32-bit number
  std::size_t entryOffset = 0;  // payload offset of the entry's first byte
  std::size_t valueFieldOffset() const { return entryOffset + 8; }
};

enum class WalkResult {
  Walked,           // IFD0 was read (entries lying outside the block skipped)
  FirstIfdOutside,  // IFD0's entry count lies outside the block
  FirstIfdTooLong,  // IFD0 claims more than kMaxEntries entries
};

// A view of one Exif APP1 payload. The walker's byte order lives here, so
// any number of blocks can be read at once on different threads.
class ExifBlock {
 public:
  // Checks "Exif" 00 00, the byte-order mark and the number 42. False when the
  // payload is not an Exif block; nothing else may be called then.
  bool open(const uint8_t* payload, std::size_t size);

  ByteOrder order() const { return order_; }
  std::size_t size() const { return size_; }

  // True when `length` bytes at TIFF offset `tiffOffset` lie inside the block.
  bool inside(uint64_t tiffOffset, uint64_t length) const;
  // Payload offset of a TIFF offset (valid only after inside() said yes).
  static std::size_t payloadOffset(uint32_t tiffOffset) { return kTiffStart + tiffOffset; }

  // Bounds-checked reads at payload offsets, in the block's byte order.
  bool read16(std::size_t payloadOffset, uint16_t& out) const;
  bool read32(std::size_t payloadOffset, uint32_t& out) const;
  const uint8_t* bytes() const { return data_; }

  // Calls `visit` for every entry of IFD0 that lies inside the block, in
  // order; after an Exif IFD pointer entry (tag 34665) the IFD it points to
  // is walked, with the same rules, before the next entry.
  // The link to the next IFD (the thumbnail's) is never followed. An IFD with
  // more than kMaxEntries entries is skipped whole. An IFD that this walk has
  // already entered is not entered again, and at most kMaxIfds IFDs are
  // entered, so damaged pointers can neither make the walk loop nor let it
  // run long or nest deep.
  WalkResult walkIfds(const std::function<void(const IfdEntry&)>& visit) const;

  // TIFF offset of IFD0.
  uint32_t firstIfd() const { return firstIfd_; }
  // The entry count of the IFD at `tiffOffset` and the link to the IFD after
  // it. False when the count or the link lies outside the block or the IFD
  // claims more than kMaxEntries entries.
  bool ifdLink(uint32_t tiffOffset, uint16_t& count, uint32_t& next) const;

 private:
  WalkResult walkIfd(uint32_t tiffOffset, std::vector<uint32_t>& entered,
                     const std::function<void(const IfdEntry&)>& visit) const;

  const uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  ByteOrder order_ = ByteOrder::Little;
  uint32_t firstIfd_ = 0;
};

}  // namespace exif

// Takes the orientation (tag 274, SHORT, count 1) and the shooting date
// (tag 36867, ASCII, count 20) out of an APP1 payload (the bytes after the
// length field). Only the facts found are set, so a later match, in this
// block or a later one, overwrites an earlier one; a block failing its header
// checks leaves `facts` as it was. Returns whether any wanted tag was found.
bool readExif(const uint8_t* payload, std::size_t size, ExifFacts& facts);

}  // namespace fnw
