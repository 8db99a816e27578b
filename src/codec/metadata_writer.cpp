/*
 * Writes the start of an output stream: SOI, then the kept APPn segments in source order, then the
 * comment. writeMetadata first adds a colour-signal segment to the document's kept list, then
 * walks that list. Exif blocks are rewritten in place and may get a remade thumbnail in a separate
 * copy. APP0 and APP14 are always written, and other segments only as keepOther or keepIcc allow.
 * Every segment goes through writeSegment, whose refusal stops the pass with an error code.
 */
#include "codec/metadata_writer.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "codec/exif_rewrite.h"
#include "codec/exif_thumbnail.h"

namespace fnw {

bool isIccSegment(const AppSegment& s) {
  // sizeof kTag is 12, so the payload must hold the 11 letters followed by a zero byte; a payload
  // of exactly 11 bytes fails the size test.
  static constexpr char kTag[] = "ICC_PROFILE";  // with its terminating zero
  return s.n == 2 && s.payload.size() >= sizeof kTag &&
         std::equal(kTag, kTag + sizeof kTag, s.payload.begin());
}

bool dropsIccProfile(const KeptMarkerList& kept, bool keepOther, bool keepIcc) {
  // With either option set, writeMetadata writes every ICC segment. Otherwise its last branch
  // leaves out any APP2 that matches isIccSegment.
  if (keepOther || keepIcc) return false;
  return std::any_of(kept.apps.begin(), kept.apps.end(), isIccSegment);
}

namespace {

constexpr uint8_t kApp0 = 0, kApp1 = 1, kApp14 = 14;

bool isExifSegment(const AppSegment& s) {
  return s.n == kApp1 && isExifPayload(s.payload.data(), s.payload.size());
}

AppSegment makeSegment(uint8_t n, std::initializer_list<uint8_t> payload) {
  AppSegment s;
  s.n = n;
  s.payload.assign(payload);
  // The length counts its own two bytes, as in the file: a 14-byte payload gives 16.
  s.length = static_cast<uint16_t>(s.payload.size() + 2);
  return s;
}

// JFIF 1.01, no density unit, aspect 1:1, no thumbnail.
AppSegment jfifSegment() {
  return makeSegment(kApp0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
}

// Adobe, version 100, no flags; transform 2 says the four components are
// YCCK, 0 that they are stored as they are (RGB, CMYK).
AppSegment adobeSegment(ColourType colour) {
  // Only YCCK gets transform 2; RGB and CMYK reach here with 0.
  const uint8_t transform = colour == ColourType::YCCK ? 2 : 0;
  return makeSegment(kApp14, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, transform});
}

// Makes sure a decoder of the output can tell how its colours are coded.
void addColourSignal(KeptMarkerList& kept, const MetadataOptions& options) {
  auto hasApp = [&](uint8_t n) {
    return std::any_of(kept.apps.begin(), kept.apps.end(),
                       [n](const AppSegment& s) { return s.n == n; });
  };
  const bool hasExif = std::any_of(kept.apps.begin(), kept.apps.end(), isExifSegment);
  switch (options.outputColour) {
    case ColourType::YCbCr:
    case ColourType::Grey:
      // A kept Exif block already implies YCbCr; otherwise JFIF says it, and
      // an Adobe segment could contradict it.
      if (!hasApp(kApp0) && (!hasExif || !options.keepExif)) {
        auto adobe = std::find_if(kept.apps.begin(), kept.apps.end(),
                                  [](const AppSegment& s) { return s.n == kApp14; });
        if (adobe != kept.apps.end()) kept.apps.erase(adobe);
        kept.apps.push_back(jfifSegment());
      }
      break;
    case ColourType::RGB:
    case ColourType::CMYK:
    case ColourType::YCCK:
      // An APP14 already present is kept unchanged, whatever its transform byte says.
      if (!hasApp(kApp14)) kept.apps.push_back(adobeSegment(options.outputColour));
      break;
    case ColourType::Unrecognised:
      break;
  }
}

}  // namespace

bool withRemadeThumbnail(const std::vector<uint8_t>& payload, const MetadataOptions& options,
                         std::vector<uint8_t>& out) {
  ExifThumbnail at;
  if (!options.remakeThumbnail || !findExifThumbnail(payload.data(), payload.size(), at)) {
    return false;
  }
  // Each attempt restores `out` from the untouched payload, so a replace that does not fit leaves
  // no partial change for the next attempt. If the hook itself fails, the function returns false
  // and the block is written as it was.
  std::vector<uint8_t> fresh;
  for (int attempt = 0; attempt < kThumbnailAttempts; ++attempt) {
    fresh.clear();
    if (!options.remakeThumbnail(payload.data() + at.start, at.length, attempt, fresh)) {
      return false;
    }
    out = payload;
    if (replaceExifThumbnail(out, at, fresh, kMaxSegmentPayload)) return true;
  }
  // All attempts were too large: the thumbnail is emptied instead of being left showing the old
  // picture.
  out = payload;
  blankExifThumbnail(out, at);
  return true;
}

void writeFileHeader(OutputBuffer& out) { out.marker(0xD8); }

bool writeSegment(OutputBuffer& out, uint8_t markerCode, const uint8_t* payload,
                  std::size_t size, int& errorCode) {
  // 65533 + 2 = 65535 is the largest value the 16-bit length field can hold.
  if (size > kMaxSegmentPayload) {
    errorCode = kErrSegmentTooLong;
    return false;
  }
  out.marker(markerCode);
  out.put16(static_cast<uint16_t>(size + 2));
  if (size != 0) out.append(payload, size);
  return true;
}

bool writeMetadata(KeptMarkerList& kept, const MetadataOptions& options, MessageSink& sink,
                   OutputBuffer& out, int& errorCode) {
  // addColourSignal may grow kept.apps; an allocation failure there becomes error 32 before
  // anything is written.
  try {
    addColourSignal(kept, options);
  } catch (const std::bad_alloc&) {
    errorCode = kErrOutOfMemory;
    return false;
  }

  const ExifUpdate update{options.width, options.height, options.resetOrientation, options.now};
  std::vector<uint8_t> remade;
  for (AppSegment& s : kept.apps) {
    bool write;
    const std::vector<uint8_t>* payload = &s.payload;
    if (isExifSegment(s)) {
      write = options.keepExif;
      // rewriteExif changes s.payload itself, so the document's block carries the new size and
      // date even if a later segment fails.
      if (write && rewriteExif(s.payload.data(), s.payload.size(), update) !=
                       ExifRewriteResult::Rewritten) {
        sink.report(kExifIgnoredMessage);
        write = false;
      }
      // remade is reused across blocks; payload points at it only when a new thumbnail was placed.
      if (write && withRemadeThumbnail(s.payload, options, remade)) payload = &remade;
    } else if (s.n == kApp0 || s.n == kApp14) {
      write = true;
    } else {
      // Everything else, XMP and other non-Exif APP1 payloads included; the
      // ICC profile may be kept on its own.
      write = options.keepOther || (options.keepIcc && isIccSegment(s));
    }
    // Only the low four bits of n are used, so the code stays within APP0..APP15: n = 2 gives
    // 0xE2.
    if (write && !writeSegment(out, static_cast<uint8_t>(0xE0 + (s.n & 0x0F)), payload->data(),
                               payload->size(), errorCode)) {
      return false;
    }
  }

  // The comment is written last, after every APPn segment.
  if (kept.hasComment && options.keepComment &&
      !writeSegment(out, 0xFE, kept.comment.data(), kept.comment.size(), errorCode)) {
    return false;
  }
  return true;
}

}  // namespace fnw
