// The open picture: its whole JPEG stream in memory plus the facts the reader
// takes from it on every decode. No coefficient image lives between
// operations; a pass decodes the stream afresh.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codec/pixel_image.h"

namespace fnw {

enum class ColourType : uint8_t {
  Unrecognised = 0,
  Grey = 1,
  RGB = 2,
  YCbCr = 3,
  CMYK = 4,
  YCCK = 5,
};

// Name shown in titles and pop-ups ("???" for anything unrecognised).
std::string_view colourTypeName(int value);
inline std::string_view colourTypeName(ColourType t) { return colourTypeName(static_cast<int>(t)); }

struct McuGeometry {
  int mcuWidth = 8;    // 8 x largest horizontal factor
  int mcuHeight = 8;   // 8 x largest vertical factor
  int blockStepX = 8;  // first component's block step in picture pixels
  int blockStepY = 8;
};

struct StreamTraits {
  bool progressive = false;
  bool nonStandardTables = false;  // shown to the user as "optimised"
  int restartInterval = 0;
};

struct SaveDefaults {
  bool progressive = false;
  bool optimise = false;
  bool restart = false;
};

// One kept APPn segment. `length` is the segment length as in the file
// (counting its two length bytes); payload always holds length - 2 bytes
// (a segment cut short by the end of the data is completed with zeros).
struct AppSegment {
  uint8_t n = 0;
  uint16_t length = 2;
  std::vector<uint8_t> payload;
};

// Metadata segments of the stream in file order. Every APPn segment is kept,
// however many there are.
struct KeptMarkerList {
  std::vector<AppSegment> apps;
  bool hasComment = false;
  uint16_t commentLength = 2;  // as in the file
  std::vector<uint8_t> comment;  // commentLength - 2 bytes
};

struct DcRange {
  int maximum = -9999999;
  int minimum = 9999999;
};

using QuantValues = std::array<uint16_t, 64>;  // natural (row-major) order

struct QuantTableSet {
  std::array<QuantValues, 4> values{};
  std::array<bool, 4> defined{};
};

struct ExifFacts {
  std::string date;     // DateTimeOriginal as stored (19 chars), empty when none
  uint16_t orientation = 0;  // 1..8, 0 when none
};

struct OpenImage {
  // The stream: on a fresh open the file up to the picture's EOI (the whole
  // file followed by FF D9 when it has no EOI of its own).
  std::vector<uint8_t> jpegBuffer;
  // The bytes the file had after the picture's EOI (see image_end.h). Passes
  // in memory leave them here; a save keeping other data writes them after
  // the new picture.
  std::vector<uint8_t> trailer;

  int width = 0;
  int height = 0;
  McuGeometry mcu;
  ColourType colourType = ColourType::Unrecognised;
  ColourType workingColourType = ColourType::Unrecognised;
  StreamTraits traits;
  SaveDefaults saveDefaults;
  QuantTableSet quantRead;
  QuantTableSet quantWorking;
  KeptMarkerList kept;
  ExifFacts exif;
  DcRange dcRange;
  DisplayBitmap bitmap;

  bool hasPicture() const { return !bitmap.empty(); }
};

}  // namespace fnw
