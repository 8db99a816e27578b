// Views of a written stream that the operation tests compare: its
// coefficients and its coded segments.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/coefficient_reader.h"
#include "codec/jpeg_segments.h"

namespace fnw::test {

inline CoefficientImage coefficientsOf(const std::vector<uint8_t>& stream) {
  SilentSink sink;
  CoefficientImage c;
  EXPECT_TRUE(readCoefficients(stream.data(), stream.size(), sink, c));
  return c;
}

// Everything but the metadata segments: tables, frame, scans and their data.
inline std::vector<Segment> codedPart(const std::vector<uint8_t>& file) {
  std::vector<Segment> all = splitSegments(file), kept;
  for (Segment& s : all) {
    if ((s.marker >= 0xE0 && s.marker <= 0xEF) || s.marker == 0xFE) continue;
    kept.push_back(std::move(s));
  }
  return kept;
}

}  // namespace fnw::test
