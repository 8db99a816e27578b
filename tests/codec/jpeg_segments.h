// Splits a JPEG file into its segments so that tests can change, drop or add
// segments and put the stream back together; builds small streams byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fnw::test {

struct Segment {
  uint8_t marker = 0;          // the byte after 0xFF
  std::vector<uint8_t> body;   // for segments with a length: the bytes after it;
                               // for SOS: header bytes; scan data goes in `data`
  std::vector<uint8_t> data;   // entropy-coded bytes following an SOS
  bool hasLength = true;
};

inline std::vector<Segment> splitSegments(const std::vector<uint8_t>& f) {
  std::vector<Segment> out;
  std::size_t p = 0;
  while (p + 1 < f.size()) {
    if (f[p] != 0xFF) break;
    Segment s;
    s.marker = f[p + 1];
    p += 2;
    if (s.marker == 0xD8 || s.marker == 0xD9 || (s.marker >= 0xD0 && s.marker <= 0xD7)) {
      s.hasLength = false;
      out.push_back(s);
      if (s.marker == 0xD9) break;
      continue;
    }
    std::size_t len = (static_cast<std::size_t>(f[p]) << 8) | f[p + 1];
    s.body.assign(f.begin() + static_cast<long>(p + 2), f.begin() + static_cast<long>(p + len));
    p += len;
    if (s.marker == 0xDA) {
      std::size_t q = p;
      while (q + 1 < f.size() && !(f[q] == 0xFF && f[q + 1] != 0x00 && !(f[q + 1] >= 0xD0 && f[q + 1] <= 0xD7))) ++q;
      s.data.assign(f.begin() + static_cast<long>(p), f.begin() + static_cast<long>(q));
      p = q;
    }
    out.push_back(s);
  }
  return out;
}

inline std::vector<uint8_t> joinSegments(const std::vector<Segment>& segs) {
  std::vector<uint8_t> f;
  for (const auto& s : segs) {
    f.push_back(0xFF);
    f.push_back(s.marker);
    if (s.hasLength) {
      std::size_t len = s.body.size() + 2;
      f.push_back(static_cast<uint8_t>(len >> 8));
      f.push_back(static_cast<uint8_t>(len));
      f.insert(f.end(), s.body.begin(), s.body.end());
    }
    f.insert(f.end(), s.data.begin(), s.data.end());
  }
  return f;
}

inline int findSegment(const std::vector<Segment>& segs, uint8_t marker, int nth = 0) {
  for (std::size_t i = 0; i < segs.size(); ++i)
    if (segs[i].marker == marker && nth-- == 0) return static_cast<int>(i);
  return -1;
}

// A stream as the open path hands it to the reader: the file and FF D9.
inline std::vector<uint8_t> withEoi(std::vector<uint8_t> bytes) {
  bytes.push_back(0xFF);
  bytes.push_back(0xD9);
  return bytes;
}

inline Segment makeSegment(uint8_t marker, std::vector<uint8_t> body) {
  Segment s;
  s.marker = marker;
  s.body = std::move(body);
  return s;
}

inline void appendU16(std::vector<uint8_t>& o, int v) {
  o.push_back(static_cast<uint8_t>(v >> 8));
  o.push_back(static_cast<uint8_t>(v));
}

// SOI, quantisation table 0 of ones and a frame header; `sof` is the frame
// marker's second byte, `components` the identifier, sampling and table byte
// triplets (one 1x1 component with table 0 by default).
inline std::vector<uint8_t> streamStart(uint8_t sof, int width, int height,
                                        const std::vector<uint8_t>& components = {1, 0x11, 0}) {
  std::vector<uint8_t> o{0xFF, 0xD8, 0xFF, 0xDB};
  appendU16(o, 67);
  o.push_back(0);
  o.insert(o.end(), 64, 1);
  o.insert(o.end(), {0xFF, sof});
  appendU16(o, 8 + static_cast<int>(components.size()));
  o.push_back(8);
  appendU16(o, height);
  appendU16(o, width);
  o.push_back(static_cast<uint8_t>(components.size() / 3));
  o.insert(o.end(), components.begin(), components.end());
  return o;
}

}  // namespace fnw::test
