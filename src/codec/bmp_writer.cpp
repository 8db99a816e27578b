#include "codec/bmp_writer.h"

#include <limits>

#include "platform/file_io.h"

namespace fnw {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kRowsOffset = kFileHeaderSize + kInfoHeaderSize;

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The two headers of a file holding `image`; empty when no file can.
std::vector<uint8_t> bmpHeaders(const PixelImage& image) {
  if (image.width <= 0 || image.height <= 0) return {};
  const uint64_t rowsSize = static_cast<uint64_t>(image.stride()) * static_cast<uint64_t>(image.height);
  if (image.bytes.size() != rowsSize) return {};
  if (rowsSize > std::numeric_limits<uint32_t>::max() - kRowsOffset) return {};

  std::vector<uint8_t> out;
  out.reserve(kRowsOffset);
  // File header.
  out.push_back('B');
  out.push_back('M');
  put32(out, static_cast<uint32_t>(kRowsOffset + rowsSize));
  put16(out, 0);  // reserved
  put16(out, 0);
  put32(out, kRowsOffset);
  // Info header.
  put32(out, kInfoHeaderSize);
  put32(out, static_cast<uint32_t>(image.width));
  put32(out, static_cast<uint32_t>(image.height));  // positive: bottom-up rows
  put16(out, 1);   // planes
  put16(out, 24);  // bits per pixel
  put32(out, 0);   // no compression
  put32(out, static_cast<uint32_t>(rowsSize));
  put32(out, static_cast<uint32_t>(kBmpPixelsPerMetre));
  put32(out, static_cast<uint32_t>(kBmpPixelsPerMetre));
  put32(out, 0);  // colours used: none, there is no palette
  put32(out, 0);  // important colours: all
  return out;
}

}  // namespace

std::vector<uint8_t> encodeBmp(const PixelImage& image) {
  std::vector<uint8_t> out = bmpHeaders(image);
  if (out.empty()) return out;
  out.insert(out.end(), image.bytes.begin(), image.bytes.end());
  return out;
}

bool writeBmpFile(const std::string& path, const PixelImage& image, std::string* error) {
  const std::vector<uint8_t> headers = bmpHeaders(image);
  if (headers.empty()) {
    if (error) *error = "cannot write " + path + ": no picture, or one too large for a BMP file";
    return false;
  }
  // The rows go to the file straight from the image, already in the file's
  // order: a 24-megapixel picture is not held twice (72 MB more) just to be
  // written in one piece.
  platform::AtomicFileWriter file;
  if (!file.open(path, error)) return false;
  file.write(headers.data(), headers.size());
  file.write(image.bytes.data(), image.bytes.size());
  return file.commit(error);
}

}  // namespace fnw
