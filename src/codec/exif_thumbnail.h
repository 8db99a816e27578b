// The JPEG thumbnail inside an Exif block: IFD1, the IFD linked after IFD0,
// names it by two entries, its offset (tag 513) and its length (tag 514).
// A save that turns or changes the picture replaces the thumbnail so that it
// shows what the file now holds; every other byte of the block stays as it
// was, because other programs' maker notes and private IFDs point into it
// by absolute offsets that we cannot know to move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/exif_reader.h"

namespace fnw {

namespace exif {
constexpr uint16_t kTagThumbnailOffset = 513;
constexpr uint16_t kTagThumbnailLength = 514;
}  // namespace exif

// Where the thumbnail lies, in payload offsets (the APP1 payload starting
// with "Exif" 00 00).
struct ExifThumbnail {
  std::size_t start = 0;   // first byte of the thumbnail stream
  std::size_t length = 0;  // its length as the block states it
  std::size_t offsetField = 0;  // value field of the offset entry
  std::size_t lengthField = 0;  // value field of the length entry
  bool offsetIsShort = false;   // the entries' types, for writing them back
  bool lengthIsShort = false;
  exif::ByteOrder order = exif::ByteOrder::Little;
};

// Finds the thumbnail. False when the block has no IFD1, IFD1 has no usable
// pair of entries (SHORT or LONG, count 1), the stated bytes do not lie
// wholly inside the block, overlap IFD0's or IFD1's entry table, or do not
// start with SOI: a thumbnail we cannot place is one we must not touch.
bool findExifThumbnail(const uint8_t* payload, std::size_t size, ExifThumbnail& found);

// Puts `fresh` in place of the thumbnail in `payload`. When it is no longer
// than the old one it takes the old one's place; when it is longer it grows
// the block at the old place if the old thumbnail ends the block, else it is
// appended at the end (on an even offset, as TIFF values are aligned). Old
// bytes not covered by the new thumbnail are zeroed so that nothing of the
// old picture (a scene cropped away) stays in the file; a thumbnail at the
// end of the block that shrinks shortens the block instead. False, with
// `payload` untouched, when the result would be longer than `maxPayload`.
bool replaceExifThumbnail(std::vector<uint8_t>& payload, const ExifThumbnail& at,
                          const std::vector<uint8_t>& fresh, std::size_t maxPayload);

// Takes the thumbnail out: its bytes are zeroed and its length entry set to
// 0, the rest of the block left as it is. For a new thumbnail that cannot be
// made small enough: an empty thumbnail is better than one that shows
// another picture.
void blankExifThumbnail(std::vector<uint8_t>& payload, const ExifThumbnail& at);

}  // namespace fnw
