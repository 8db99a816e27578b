/*
 * Walks the marker segments of a JPEG stream held in a ReaderContext, advancing ctx.pos and
 * filling the frame, scan, Huffman and quantisation tables, restart interval, kept APP and COM
 * segments and colour hints. readMarkers is the entry point: it loops over markers until it has
 * read a scan header (kMarkersScan), reaches EOI (kMarkersEnd) or fails (kMarkersFailed), and the
 * caller decodes entropy-coded data in between. Every reader reports running out of data through
 * ctx.dataRanOut, which readMarkersAfterScan turns into an early end. validateFrame reads
 * ctx.scan, so it belongs after the first scan header; decideColourType uses the flags left by SOI
 * and APP segments.
 */
#include "codec/marker_reader.h"

#include <algorithm>
#include <cstring>

#include "codec/exif_reader.h"
#include "res/string_table.h"

namespace fnw {
namespace {

// Marker codes as the byte after FF; the other frame types and the restart markers appear as
// literals in the switch of readMarkers.
constexpr int kSOF0 = 0xC0, kSOF1 = 0xC1, kSOF2 = 0xC2, kDHT = 0xC4, kSOF9 = 0xC9, kSOF10 = 0xCA,
              kDAC = 0xCC, kSOI = 0xD8, kEOI = 0xD9, kSOS = 0xDA, kDQT = 0xDB, kDNL = 0xDC,
              kDRI = 0xDD, kAPP0 = 0xE0, kAPP15 = 0xEF, kCOM = 0xFE, kTEM = 0x01;

// Always returns false, so it can end an `||` chain, as in have, and turn "not enough bytes" into
// a failure that also sets dataRanOut.
bool ranOut(ReaderContext& ctx) {
  ctx.dataRanOut = true;
  return false;
}

// False (the data ran out) unless n more bytes are there.
bool have(ReaderContext& ctx, std::size_t n) { return ctx.bytesLeft() >= n || ranOut(ctx); }

bool readByte(ReaderContext& ctx, int& v) {
  if (!have(ctx, 1)) return false;
  v = ctx.data[ctx.pos++];
  return true;
}

bool read16(ReaderContext& ctx, int& v) {
  if (!have(ctx, 2)) return false;
  // Big-endian: bytes 01 2C give 300.
  v = (ctx.data[ctx.pos] << 8) | ctx.data[ctx.pos + 1];
  ctx.pos += 2;
  return true;
}

// False (the data ran out) when the segment of `length` is cut: it runs past
// the end, or it reaches into the FF D9 that ends the stream. The open path
// adds that EOI to every file, so a segment of a file cut short swallows it,
// and its tail would be read as tables or scan parameters. A whole segment
// at the very end of a stream without EOI is left to its reader.
bool segmentFits(ReaderContext& ctx, int length) {
  // A length below 2 counts as an empty body, so a bad length field cannot make the body size
  // underflow.
  const std::size_t body = length >= 2 ? static_cast<std::size_t>(length - 2) : 0;
  const std::size_t left = ctx.bytesLeft();
  if (left >= body + 2) return true;
  // Reached only when fewer than body + 2 bytes remain. Example: body 10 with 11 bytes left in a
  // stream ending FF D9 means the body would take the FF of that EOI, so the segment counts as
  // cut.
  const bool endsInEoi = ctx.end >= 2 && ctx.data[ctx.end - 2] == 0xFF && ctx.data[ctx.end - 1] == 0xD9;
  if (left >= body && !endsInEoi) return true;
  return ranOut(ctx);
}

bool skipSegment(ReaderContext& ctx) {
  int length;
  if (!read16(ctx, length) || !segmentFits(ctx, length)) return false;
  // Same clamp as in segmentFits, so a length of 0 or 1 skips nothing.
  ctx.pos += length >= 2 ? static_cast<std::size_t>(length - 2) : 0;
  return true;
}

bool readFrameHeader(ReaderContext& ctx, int marker) {
  int length, precision, height, width, count;
  if (!read16(ctx, length) || !segmentFits(ctx, length) || !readByte(ctx, precision) ||
      !read16(ctx, height) || !read16(ctx, width) || !readByte(ctx, count))
    return false;
  // A second frame header fails with the same message as a second SOI, leaving the first frame as
  // read.
  if (ctx.sofSeen) {
    ctx.setError(msg::kDuplicateSoi);
    return false;
  }
  if (height == 0 || width == 0 || count == 0) {
    ctx.setError(msg::kNoSize);
    return false;
  }
  // After the 8 bytes of length, precision, height, width and count, each component takes 3 bytes;
  // 3 components need a length of 17.
  if (length - 8 != 3 * count) {
    ctx.setError(msg::kSofLength);
    return false;
  }
  FrameInfo& f = ctx.frame;
  // The frame is reset whole, so geometry and scan flags from computeGeometry are stale until
  // validateFrame runs again.
  f = FrameInfo{};
  f.sofMarker = static_cast<uint8_t>(marker);
  f.precision = precision;
  f.width = width;
  f.height = height;
  f.progressive = marker == kSOF2;
  f.components.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    int id, hv, tq;
    if (!readByte(ctx, id) || !readByte(ctx, hv) || !readByte(ctx, tq)) return false;
    FrameComponent& c = f.components[static_cast<std::size_t>(i)];
    c.id = static_cast<uint8_t>(id);
    c.index = i;
    // Sampling factors are packed as two nibbles: 0x21 gives h 2 and v 1. Their range is checked
    // only in validateFrame.
    c.h = hv >> 4;
    c.v = hv & 15;
    c.quantTable = tq;
  }
  ctx.sofSeen = true;
  return true;
}

bool readScanHeader(ReaderContext& ctx) {
  int length, n;
  if (!read16(ctx, length)) return false;
  if (!ctx.sofSeen) {
    ctx.setError(msg::kSosBeforeSof);
    return false;
  }
  if (!segmentFits(ctx, length) || !readByte(ctx, n)) return false;
  // The length counts itself (2), the component count (1), two bytes per component and ss, se and
  // the approximation byte (3): 3 components need 12.
  if (n == 0 || n > kMaxScanComponents || length != 2 * n + 6) {
    ctx.setError(msg::kSosLength);
    return false;
  }
  ScanInfo scan;
  scan.count = n;
  for (int i = 0; i < n; ++i) {
    int id, tables;
    if (!readByte(ctx, id) || !readByte(ctx, tables)) return false;
    int found = -1;
    for (const auto& c : ctx.frame.components) {
      if (c.id == id) {
        found = c.index;
        break;
      }
    }
    if (found < 0) {
      ctx.setError(msg::kSosComponent);
      return false;
    }
    scan.component[static_cast<std::size_t>(i)] = found;
    // Table selectors are stored on the frame's components, so each component holds the choice of
    // the last scan that named it.
    ctx.frame.components[static_cast<std::size_t>(found)].dcTable = tables >> 4;
    ctx.frame.components[static_cast<std::size_t>(found)].acTable = tables & 15;
  }
  int ss, se, a;
  if (!readByte(ctx, ss) || !readByte(ctx, se) || !readByte(ctx, a)) return false;
  scan.ss = ss;
  scan.se = se;
  scan.ah = a >> 4;
  scan.al = a & 15;
  ctx.scan = scan;
  ctx.nextRestart = 0;
  ++ctx.scansRead;
  return true;
}

bool readHuffmanTables(ReaderContext& ctx) {
  int length;
  if (!read16(ctx, length) || !segmentFits(ctx, length)) return false;
  int remaining = length - 2;
  // A table needs at least 17 bytes (index and 16 counts); a leftover of 1 to 16 bytes ends the
  // loop and fails the length check below.
  while (remaining > 16) {
    int index;
    if (!readByte(ctx, index) || !have(ctx, 16)) return false;
    std::array<uint8_t, 17> counts{};
    int total = 0;
    for (int i = 1; i <= 16; ++i) {
      counts[static_cast<std::size_t>(i)] = ctx.data[ctx.pos++];
      total += counts[static_cast<std::size_t>(i)];
    }
    remaining -= 17;
    // remaining already excludes the 17 header bytes, so total > remaining means the symbols would
    // spill past the segment.
    if (total > 256 || total > remaining) {
      ctx.setError(msg::kDhtValue);
      return false;
    }
    if (!have(ctx, static_cast<std::size_t>(total))) return false;
    HuffmanSpec spec;
    spec.counts = counts;
    std::memcpy(spec.symbols.data(), ctx.data + ctx.pos, static_cast<std::size_t>(total));
    ctx.pos += static_cast<std::size_t>(total);
    remaining -= total;
    spec.defined = true;
    // High nibble is the class (0 DC, 1 AC), low nibble the slot 0 to 3; any other index fails
    // after the bytes were consumed.
    if (index >= 0x00 && index <= 0x03) {
      ctx.dcTables[static_cast<std::size_t>(index)] = spec;
    } else if (index >= 0x10 && index <= 0x13) {
      ctx.acTables[static_cast<std::size_t>(index - 0x10)] = spec;
    } else {
      ctx.setError(msg::kDhtNumber);
      return false;
    }
  }
  if (remaining != 0) {
    ctx.setError(msg::kDhtLength);
    return false;
  }
  return true;
}

bool readQuantTables(ReaderContext& ctx) {
  int length;
  if (!read16(ctx, length) || !segmentFits(ctx, length)) return false;
  int remaining = length - 2;
  while (remaining > 0) {
    int pqtq;
    if (!readByte(ctx, pqtq)) return false;
    int tq = pqtq & 15;
    if (tq > 3) {
      ctx.setError(msg::kDqtNumber);
      return false;
    }
    QuantValues values{};
    // A nonzero precision nibble means 16-bit entries: 128 bytes plus the index byte, hence 129.
    // Entries arrive in zig-zag order and are stored in natural order.
    if (pqtq > 15) {
      if (!have(ctx, 128)) return false;
      for (int k = 0; k < 64; ++k) {
        values[kZigzagToNatural[static_cast<std::size_t>(k)]] =
            static_cast<uint16_t>((ctx.data[ctx.pos] << 8) | ctx.data[ctx.pos + 1]);
        ctx.pos += 2;
      }
      remaining -= 129;
    } else {
      if (!have(ctx, 64)) return false;
      for (int k = 0; k < 64; ++k) values[kZigzagToNatural[static_cast<std::size_t>(k)]] = ctx.data[ctx.pos++];
      remaining -= 65;
    }
    ctx.quant.values[static_cast<std::size_t>(tq)] = values;
    ctx.quant.defined[static_cast<std::size_t>(tq)] = true;
  }
  // remaining goes negative when the last table ran past the declared length, which this also
  // catches.
  if (remaining != 0) {
    ctx.setError(msg::kDqtLength);
    return false;
  }
  return true;
}

bool readRestartInterval(ReaderContext& ctx) {
  int length, interval;
  if (!read16(ctx, length)) return false;
  // DRI has a fixed length of 4; the length is checked before segmentFits, so a wrong one is
  // reported as a length error, not as data running out.
  if (length != 4) {
    ctx.setError(msg::kDriLength);
    return false;
  }
  if (!segmentFits(ctx, length) || !read16(ctx, interval)) return false;
  ctx.restartInterval = interval;
  return true;
}

// Reads a segment body of `length - 2` bytes, completing a segment that runs
// past the end of the data with zeros (and saying so once).
bool readSegmentBody(ReaderContext& ctx, int& length, std::vector<uint8_t>& body) {
  // This reader never fails: a segment cut at any point is reported once and filled out, so APP
  // and COM segments are always kept.
  if (!read16(ctx, length)) {
    // Not even a length: an empty segment cut off by the end of the data.
    length = 2;
    ctx.pos = ctx.end;
    body.clear();
    ctx.sink.report(literal::kDataShort);
    return true;
  }
  if (length < 2) length = 2;  // a length field too small to count itself
  std::size_t want = static_cast<std::size_t>(length - 2);
  std::size_t have = std::min(want, ctx.bytesLeft());
  // Zero-filled to the declared size first, so the bytes that are missing stay 0.
  body.assign(want, 0);
  // An empty body has no storage: data() may be null, which memcpy must not get.
  if (have != 0) std::memcpy(body.data(), ctx.data + ctx.pos, have);
  ctx.pos += have;
  if (have < want) ctx.sink.report(literal::kDataShort);
  return true;
}

bool startsWith(const std::vector<uint8_t>& p, const char* text, std::size_t n) {
  return p.size() >= n && std::memcmp(p.data(), text, n) == 0;
}

bool readAppSegment(ReaderContext& ctx, int marker) {
  AppSegment seg;
  seg.n = static_cast<uint8_t>(marker - kAPP0);
  int length;
  // The result is not checked, as readSegmentBody always returns true.
  readSegmentBody(ctx, length, seg.payload);
  seg.length = static_cast<uint16_t>(length);
  const auto& p = seg.payload;
  if (seg.n == 0 && startsWith(p, "JFIF\0", 5)) {
    ctx.jfifSeen = true;
    // The JFIF major version is the byte after the identifier; a body too short to hold it counts
    // as 0 and is refused.
    int major = p.size() > 5 ? p[5] : 0;
    if (major != 1) {
      // Not a version we understand: the segment is not kept, the picture
      // still decodes.
      ctx.setError(msg::kJfifVersion);
      // Returns before push_back, so this segment is dropped from ctx.kept while jfifSeen stays
      // set.
      return true;
    }
  } else if (seg.n == 1 && startsWith(p, "Exif\0\0", 6)) {
    ctx.exifSeen = true;
    readExif(p.data(), p.size(), ctx.exif);
  } else if (seg.n == 14 && startsWith(p, "Adobe", 5)) {
    ctx.adobeSeen = true;
    // The transform byte sits at offset 11; a shorter body gives 0, which decideColourType reads
    // as no transform.
    ctx.adobeTransform = p.size() > 11 ? p[11] : 0;
  }
  ctx.kept.apps.push_back(std::move(seg));
  return true;
}

bool readComment(ReaderContext& ctx) {
  int length;
  std::vector<uint8_t> body;
  readSegmentBody(ctx, length, body);
  ctx.kept.hasComment = true;
  // Each COM replaces the one before, so only the last comment is kept.
  ctx.kept.commentLength = static_cast<uint16_t>(length);
  ctx.kept.comment = std::move(body);
  return true;
}

}  // namespace

int findNextMarker(ReaderContext& ctx) {
  for (;;) {
    // Bytes before an FF are counted as discarded, to be reported when the next marker is found.
    while (ctx.pos < ctx.end && ctx.data[ctx.pos] != 0xFF) {
      ++ctx.pos;
      ++ctx.discarded;
    }
    if (ctx.pos >= ctx.end) return 0;
    while (ctx.pos < ctx.end && ctx.data[ctx.pos] == 0xFF) ++ctx.pos;
    if (ctx.pos >= ctx.end) return 0;
    int code = ctx.data[ctx.pos++];
    // FF 00 is a stuffed zero, not a marker: both bytes count as discarded and the search goes on.
    if (code == 0x00) {
      ctx.discarded += 2;
      continue;
    }
    // Discarded bytes give one error per marker found after them, and the count starts over.
    if (ctx.discarded != 0) {
      ctx.setError(msg::kExtraData);
      ctx.discarded = 0;
    }
    return code;
  }
}

int readMarkers(ReaderContext& ctx) {
  // Once EOI has been reached, later calls return at once without reading.
  if (ctx.eoiReached) return kMarkersEnd;
  for (;;) {
    int marker;
    if (!ctx.soiSeen) {
      // The stream must begin with exactly FF D8; no leading bytes are passed over here.
      if (ctx.bytesLeft() < 2 || ctx.data[ctx.pos] != 0xFF || ctx.data[ctx.pos + 1] != kSOI) {
        ctx.setError(msg::kNoSoi);
        return kMarkersFailed;
      }
      ctx.pos += 2;
      marker = kSOI;
    } else if (ctx.pendingMarker != 0) {
      marker = ctx.pendingMarker;
      ctx.pendingMarker = 0;
    } else {
      marker = findNextMarker(ctx);
      // 0 means the data ended before any marker, which counts as running out of data.
      if (marker == 0) {
        ranOut(ctx);
        return kMarkersFailed;
      }
    }

    switch (marker) {
      case kSOI:
        if (ctx.soiSeen) {
          ctx.setError(msg::kDuplicateSoi);
          return kMarkersFailed;
        }
        // A new image resets the restart interval and the colour hints gathered from APP segments.
        ctx.restartInterval = 0;
        ctx.jfifSeen = false;
        ctx.adobeSeen = false;
        ctx.adobeTransform = 0;
        ctx.soiSeen = true;
        break;
      case kSOF0:
      case kSOF1:
      case kSOF2:
        if (!readFrameHeader(ctx, marker)) return kMarkersFailed;
        break;
      case kSOF9:
      case kSOF10:
        // Arithmetic coding: there is no arithmetic decoder, and reading its
        // data as Huffman codes would only produce garbage. The marker is
        // noted so that a save pass can name the refused frame type.
        if (!ctx.sofSeen) ctx.frame.sofMarker = static_cast<uint8_t>(marker);
        ctx.setError(msg::kUnsupportedJpeg);
        return kMarkersFailed;
      case 0xC3: case 0xC5: case 0xC6: case 0xC7: case 0xC8:
      case 0xCB: case 0xCD: case 0xCE: case 0xCF:
        // Other frame types fail without an error message set here; the marker is noted, as for
        // arithmetic coding.
        if (!ctx.sofSeen) ctx.frame.sofMarker = static_cast<uint8_t>(marker);
        return kMarkersFailed;
      case kDHT:
        if (!readHuffmanTables(ctx)) return kMarkersFailed;
        break;
      case kDAC:
      case kDNL:
        if (!skipSegment(ctx)) return kMarkersFailed;
        break;
      case kSOS:
        if (!readScanHeader(ctx)) return kMarkersFailed;
        // Returns with ctx.pos at the first byte of entropy-coded data.
        return kMarkersScan;
      case kEOI:
        ctx.eoiReached = true;
        return kMarkersEnd;
      case kDQT:
        if (!readQuantTables(ctx)) return kMarkersFailed;
        break;
      case kDRI:
        if (!readRestartInterval(ctx)) return kMarkersFailed;
        break;
      case kCOM:
        readComment(ctx);
        break;
      case kTEM:
      // TEM and restart markers have no length field and carry nothing to read.
      case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD7:
        break;
      default:
        if (marker >= kAPP0 && marker <= kAPP15) {
          readAppSegment(ctx, marker);
          break;
        }
        ctx.setError(msg::kUnsupportedJpeg);
        return kMarkersFailed;
    }
  }
}

int readMarkersAfterScan(ReaderContext& ctx) {
  const int r = readMarkers(ctx);
  // Only failures from running out of data are turned into an end; other failures stay failures.
  // Setting eoiReached makes every later readMarkers call return kMarkersEnd.
  if (r != kMarkersFailed || !ctx.dataRanOut) return r;
  ctx.setError(msg::kDataInterrupted);
  ctx.eoiReached = true;  // nothing more is read
  return kMarkersEnd;
}

bool validateFrame(ReaderContext& ctx) {
  FrameInfo& f = ctx.frame;
  if (f.width > kMaxDimension || f.height > kMaxDimension) {
    ctx.setError(msg::kTooLarge);
    return false;
  }
  if (f.precision != 8) {
    ctx.setError(msg::kPrecision);
    return false;
  }
  if (f.componentCount() > kMaxComponents) {
    ctx.setError(msg::kTooManyComponents);
    return false;
  }
  for (const auto& c : f.components) {
    if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) {
      ctx.setError(msg::kBadSampling);
      return false;
    }
  }
  f.computeGeometry();
  // A first scan covering fewer than all components, or a progressive frame, means the decode
  // needs more than one scan. ctx.scan must already hold the first scan header.
  f.hasMultipleScans = ctx.scan.count < f.componentCount() || f.progressive;
  return true;
}

// With 3 components, JFIF or Exif wins, then the Adobe transform (0 means RGB), then the component
// ids; ids 82, 71, 66 give RGB and everything else YCbCr. With 4 components, CMYK unless an Adobe
// segment names a nonzero transform.
ColourType decideColourType(const ReaderContext& ctx) {
  const FrameInfo& f = ctx.frame;
  switch (f.componentCount()) {
    case 1:
      return ColourType::Grey;
    case 3:
      if (ctx.jfifSeen || ctx.exifSeen) return ColourType::YCbCr;
      if (ctx.adobeSeen) return ctx.adobeTransform == 0 ? ColourType::RGB : ColourType::YCbCr;
      if (f.components[0].id == 1) return ColourType::YCbCr;
      if (f.components[0].id == 82 && f.components[1].id == 71 && f.components[2].id == 66)
        return ColourType::RGB;
      return ColourType::YCbCr;
    case 4:
      if (!ctx.adobeSeen || ctx.adobeTransform == 0) return ColourType::CMYK;
      return ColourType::YCCK;
    default:
      return ColourType::Unrecognised;
  }
}

}  // namespace fnw
