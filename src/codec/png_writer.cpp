#include "codec/png_writer.h"

#include <algorithm>
#include <array>

#include "platform/file_io.h"

namespace fnw {

namespace {

// The largest stored deflate block.
constexpr std::size_t kStoredBlock = 65535;

const std::array<uint32_t, 256>& crcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// One chunk: length, type, data, CRC of type and data.
void writeChunk(platform::AtomicFileWriter& file, const char* type, const uint8_t* data,
                std::size_t size) {
  std::vector<uint8_t> head;
  put32(head, static_cast<uint32_t>(size));
  head.insert(head.end(), type, type + 4);
  uint32_t crc = pngCrc32(head.data() + 4, 4);
  crc = pngCrc32(data, size, crc);
  file.write(head.data(), head.size());
  if (size != 0) file.write(data, size);
  std::vector<uint8_t> tail;
  put32(tail, crc);
  file.write(tail.data(), tail.size());
}

// The zlib stream, one stored block per IDAT chunk, fed a row at a time so
// that the picture is never held twice.
class StoredIdat {
 public:
  explicit StoredIdat(platform::AtomicFileWriter& file) : file_(file) {
    // zlib header: deflate with a 32K window, no dictionary, check bits so
    // that the pair is a multiple of 31.
    block_ = {0x78, 0x01};
    flushIdat();
  }
  void add(const uint8_t* data, std::size_t size) {
    adler_ = adler32(data, size, adler_);
    while (size > 0) {
      const std::size_t take = std::min(size, kStoredBlock - raw_.size());
      raw_.insert(raw_.end(), data, data + take);
      data += take;
      size -= take;
      if (raw_.size() == kStoredBlock) emitBlock(false);
    }
  }
  void finish() {
    emitBlock(true);  // the last block, perhaps empty
    put32(block_, adler_);
    flushIdat();
  }

 private:
  void emitBlock(bool last) {
    const auto len = static_cast<uint16_t>(raw_.size());
    block_.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored), aligned
    block_.push_back(static_cast<uint8_t>(len));
    block_.push_back(static_cast<uint8_t>(len >> 8));
    block_.push_back(static_cast<uint8_t>(~len));
    block_.push_back(static_cast<uint8_t>(~len >> 8));
    block_.insert(block_.end(), raw_.begin(), raw_.end());
    raw_.clear();
    if (!last) flushIdat();
  }
  void flushIdat() {
    writeChunk(file_, "IDAT", block_.data(), block_.size());
    block_.clear();
  }

  platform::AtomicFileWriter& file_;
  std::vector<uint8_t> raw_;
  std::vector<uint8_t> block_;
  uint32_t adler_ = 1;
};

}  // namespace

uint32_t pngCrc32(const uint8_t* data, std::size_t size, uint32_t crc) {
  const auto& table = crcTable();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t adler32(const uint8_t* data, std::size_t size, uint32_t adler) {
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  while (size > 0) {
    // 5552 bytes is the most that can be summed before b may overflow.
    const std::size_t run = std::min<std::size_t>(size, 5552);
    for (std::size_t i = 0; i < run; ++i) {
      a += data[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
    data += run;
    size -= run;
  }
  return b << 16 | a;
}

bool writePngFile(const std::string& path, const PixelImage& image, bool grey,
                  std::string* error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.bytes.size() != image.stride() * static_cast<std::size_t>(image.height)) {
    if (error) *error = "cannot write " + path + ": no picture";
    return false;
  }
  platform::AtomicFileWriter file;
  if (!file.open(path, error)) return false;
  static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  file.write(kSignature, sizeof kSignature);
  std::vector<uint8_t> header;
  put32(header, static_cast<uint32_t>(image.width));
  put32(header, static_cast<uint32_t>(image.height));
  header.push_back(8);              // bits per sample
  header.push_back(grey ? 0 : 2);   // grey or RGB
  header.push_back(0);              // deflate
  header.push_back(0);              // adaptive filters (each row says "none")
  header.push_back(0);              // not interlaced
  writeChunk(file, "IHDR", header.data(), header.size());

  StoredIdat idat(file);
  const std::size_t samples = grey ? 1 : 3;
  std::vector<uint8_t> row(1 + static_cast<std::size_t>(image.width) * samples);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* bgr = image.row(y);
    row[0] = 0;  // filter: none
    uint8_t* out = row.data() + 1;
    for (int x = 0; x < image.width; ++x, bgr += 3) {
      if (grey) {
        *out++ = bgr[0];
      } else {
        *out++ = bgr[2];
        *out++ = bgr[1];
        *out++ = bgr[0];
      }
    }
    idat.add(row.data(), row.size());
  }
  idat.finish();
  writeChunk(file, "IEND", nullptr, 0);
  return file.commit(error);
}

}  // namespace fnw
