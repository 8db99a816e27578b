// The start of every written stream: SOI and the metadata segments carried
// over from the source, in the source's order, with a JFIF or Adobe segment
// added where the output would otherwise not say how its colours are coded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "codec/message_sink.h"
#include "codec/open_image.h"
#include "codec/output_buffer.h"
#include "platform/local_time.h"

namespace fnw {

// Payload bytes a marker segment can carry (its length field counts itself).
inline constexpr std::size_t kMaxSegmentPayload = 65533;

// An APP2 segment carrying (a part of) an ICC colour profile.
bool isIccSegment(const AppSegment& s);

// Whether a save with `keepOther`/`keepIcc` would leave out an ICC profile
// the source carries.
bool dropsIccProfile(const KeptMarkerList& kept, bool keepOther, bool keepIcc);

// Pass error codes raised here.
inline constexpr int kErrSegmentTooLong = 7;
inline constexpr int kErrOutOfMemory = 32;

// Shown when a block that announces itself as Exif cannot be walked; the
// block is left out of the written file and the save goes on.
inline constexpr const char* kExifIgnoredMessage = "Exifデータの異常を無視しました。";

struct MetadataOptions {
  bool keepComment = true;
  bool keepExif = true;
  bool keepOther = true;  // APPn segments other than APP0, APP14 and Exif
  bool keepIcc = false;   // the APP2 ICC profile even when keepOther is false
  bool resetOrientation = false;
  ColourType outputColour = ColourType::YCbCr;  // colour space of the written frame
  int width = 0;   // size of the written frame, for the Exif size tags
  int height = 0;
  platform::LocalTime now;  // stamped into the Exif date tag
  // Set when the Exif thumbnail must follow the picture: makes the new
  // thumbnail from the old one (see TransformHooks::remakeThumbnail).
  std::function<bool(const uint8_t* old, std::size_t size, int attempt,
                     std::vector<uint8_t>& fresh)>
      remakeThumbnail;
};

// Attempts of remakeThumbnail, each coarser than the one before, before the
// thumbnail is given up as too large for its block.
inline constexpr int kThumbnailAttempts = 5;

// FF D8.
void writeFileHeader(OutputBuffer& out);

// Marker, length and payload of one segment. Refuses (error code 7, nothing
// written) a payload longer than kMaxSegmentPayload.
bool writeSegment(OutputBuffer& out, uint8_t markerCode, const uint8_t* payload,
                  std::size_t size, int& errorCode);

// A copy of an Exif payload with its thumbnail remade by `options`. False
// (and `out` meaningless) when the block has no thumbnail we can place or
// the thumbnail cannot be read: the block is then written as it is. A new
// thumbnail that does not fit into the segment at any attempt leaves an
// emptied thumbnail rather than the old picture's.
bool withRemadeThumbnail(const std::vector<uint8_t>& payload, const MetadataOptions& options,
                         std::vector<uint8_t>& out);

// Adds the JFIF or Adobe segment the output colour space needs to `kept` (the
// document's list, so later saves of the same picture find it), rewrites kept
// Exif blocks in place (a remade thumbnail goes into the written copy only,
// so that a pass that fails later leaves the document's block as it was), and writes the kept segments the options ask for,
// then the comment. False with `errorCode` set when the pass must stop.
bool writeMetadata(KeptMarkerList& kept, const MetadataOptions& options, MessageSink& sink,
                   OutputBuffer& out, int& errorCode);

}  // namespace fnw
