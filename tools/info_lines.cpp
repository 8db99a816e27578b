/*
 * Builds the info command's lines about how a JPEG is stored: its size on disk, its chroma
 * sampling read from the first frame header, its coding traits, its Exif orientation, and any Exif
 * thumbnail or ICC profile in the kept APP segments. storageLines calls samplingName, which walks
 * the stream's marker segments through frameFactors. A line is added only when its fact can be
 * read, so the size and sampling lines may be absent.
 */
#include "info_lines.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "codec/exif_thumbnail.h"

namespace fnw::cli {

namespace {

// One component's horizontal and vertical sampling factors.
struct Factors {
  int h = 1;
  int v = 1;
};

// The components' sampling factors from the first frame header (SOF0..SOF15
// but DHT, JPG and DAC, which share the range). The decode keeps only the
// largest factors, and the names need the luminance and chrominance ones.
std::vector<Factors> frameFactors(const std::vector<uint8_t>& s) {
  std::size_t at = 2;  // after SOI
  // Each segment is 0xFF, a marker and a big-endian length that counts itself but not the marker,
  // hence the step of 2 + length; any other byte where a marker belongs ends the walk with
  // nothing.
  while (at + 4 <= s.size()) {
    if (s[at] != 0xFF) return {};
    const uint8_t marker = s[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const std::size_t length = (std::size_t{s[at + 2]} << 8) | s[at + 3];
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      // The component count sits at at+9 and each component takes three bytes from at+10, so its
      // packed factors are at at+11+3i, high nibble horizontal, low vertical; the loop stops early
      // if the stream ends first.
      if (at + 10 > s.size()) return {};
      const int count = s[at + 9];
      std::vector<Factors> f;
      for (int i = 0; i < count && at + 12 + 3 * std::size_t(i) < s.size(); ++i) {
        const uint8_t hv = s[at + 11 + 3 * std::size_t(i)];
        f.push_back({hv >> 4, hv & 15});
      }
      return f;
    }
    // A scan or the end of the image before any frame header means there is nothing to read.
    if (marker == 0xDA || marker == 0xD9) return {};
    at += 2 + length;
  }
  return {};
}

bool startsWith(const std::vector<uint8_t>& payload, std::string_view tag) {
  return payload.size() >= tag.size() &&
         std::string_view(reinterpret_cast<const char*>(payload.data()), tag.size()) == tag;
}

}  // namespace

std::string samplingName(const std::vector<uint8_t>& stream) {
  const std::vector<Factors> f = frameFactors(stream);
  if (f.empty()) return {};
  std::string factors;
  for (const Factors& c : f) {
    if (!factors.empty()) factors += ',';
    factors += std::to_string(c.h);
    factors += 'x';
    factors += std::to_string(c.v);
  }
  if (f.size() == 1) return "greyscale (" + factors + ")";
  // Named when every chrominance component shares one grid that divides
  // the luminance one.
  std::string name;
  // For example, luminance 2x2 with both chrominance components 1x1 gives across 2 and down 2, so
  // "4:2:0 (2x2,1x1,1x1)". A zero chrominance factor keeps even false and so avoids dividing by
  // it.
  bool even = f[1].h > 0 && f[1].v > 0 && f[0].h % f[1].h == 0 && f[0].v % f[1].v == 0;
  // Only components 1 and 2 are compared with each other.
  for (std::size_t i = 2; i < f.size() && i < 3; ++i) even = even && f[i].h == f[1].h && f[i].v == f[1].v;
  if (even) {
    const int across = f[0].h / f[1].h, down = f[0].v / f[1].v;
    struct Named {
      int across, down;
      const char* name;
    };
    constexpr Named kNames[] = {{1, 1, "4:4:4"}, {2, 1, "4:2:2"}, {2, 2, "4:2:0"},
                                {1, 2, "4:4:0"}, {4, 1, "4:1:1"}, {4, 2, "4:1:0"}};
    for (const Named& n : kNames)
      if (n.across == across && n.down == down) name = n.name;
  }
  // A ratio with no entry, such as 3 across, gives the bare factor list.
  return name.empty() ? factors : name + " (" + factors + ")";
}

std::string orientationWords(int orientation) {
  constexpr const char* kWords[] = {
      "none",
      "1 (upright)",
      "2 (mirrored left-right)",
      "3 (upside down: turn 180° to view)",
      "4 (mirrored top-bottom)",
      "5 (transposed)",
      "6 (turn 90° clockwise to view)",
      "7 (transverse)",
      "8 (turn 90° anticlockwise to view)",
  };
  // Index 0 reads "none"; a value such as 9 or -1 is shown as the number with a note.
  if (orientation >= 0 && orientation <= 8) return kWords[orientation];
  return std::to_string(orientation) + " (not a valid orientation)";
}

std::vector<std::string> storageLines(const OpenImage& image, const std::string& path) {
  std::vector<std::string> lines;
  std::error_code ec;
  // The error_code form reports a missing or unreadable file through ec instead of throwing, and
  // the size line is then left out.
  const auto bytes = std::filesystem::file_size(path, ec);
  if (!ec) lines.push_back("file size: " + std::to_string(bytes) + " bytes");
  if (const std::string s = samplingName(image.jpegBuffer); !s.empty()) lines.push_back("sampling: " + s);

  const StreamTraits& t = image.traits;
  std::string coding = t.progressive ? "progressive" : "sequential";
  coding += t.nonStandardTables ? ", optimised Huffman tables" : ", standard Huffman tables";
  coding += t.restartInterval != 0
                ? ", restart markers every " + std::to_string(t.restartInterval) + " MCUs"
                : ", no restart markers";
  lines.push_back("coding: " + coding);
  lines.push_back("orientation: " + orientationWords(image.exif.orientation));

  std::string thumbnail = "none", icc = "none";
  std::size_t iccBytes = 0;
  for (const AppSegment& app : image.kept.apps) {
    if (app.n == 1 && startsWith(app.payload, std::string_view("Exif\0\0", 6))) {
      ExifThumbnail found;
      if (thumbnail == "none" && findExifThumbnail(app.payload.data(), app.payload.size(), found)) {
        thumbnail = "yes, " + std::to_string(found.length) + " bytes";
      }
    }
    // A profile may be split over several segments; each carries a 14-byte
    // header ("ICC_PROFILE\0", its number and the count).
    if (app.n == 2 && startsWith(app.payload, std::string_view("ICC_PROFILE\0", 12))) {
      // Profile bytes are summed without headers: segments of 60014 and 5014 bytes give 65000, and
      // one shorter than its header adds nothing.
      iccBytes += app.payload.size() >= 14 ? app.payload.size() - 14 : 0;
    }
  }
  if (iccBytes > 0) icc = "yes, " + std::to_string(iccBytes) + " bytes";
  lines.push_back("exif thumbnail: " + thumbnail);
  lines.push_back("icc profile: " + icc);
  return lines;
}

}  // namespace fnw::cli
