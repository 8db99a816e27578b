// The roads a stream takes through the reader: the display decode, the
// thumbnail decode and the coefficient read of a save pass. Each takes the
// file's bytes, adds the FF D9 that the open path adds, and tells whether a
// picture came out, the reader's code and the work done.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/coefficient_reader.h"
#include "codec/decode_stream.h"
#include "codec/decode_work.h"
#include "codec/message_sink.h"
#include "codec/reader_context.h"
#include "jpeg_segments.h"

namespace fnw::test {

struct Outcome {
  bool ok = false;
  int code = 0;
  DecodeWork work;
};

inline Outcome displayDecode(const std::vector<uint8_t>& file, DecodeOutput* keep = nullptr) {
  const std::vector<uint8_t> stream = withEoi(file);
  CollectingSink sink;
  ReaderContext ctx(stream.data(), stream.size(), sink);
  DecodeOutput out;
  Outcome o;
  o.ok = decodeStream(ctx, true, nullptr, out);
  o.code = ctx.errorCode;
  o.work = ctx.work;
  if (keep != nullptr) *keep = std::move(out);
  return o;
}

inline Outcome thumbnailDecode(const std::vector<uint8_t>& file, bool rowSkipping,
                               DecodeOutput* keep = nullptr) {
  const std::vector<uint8_t> stream = withEoi(file);
  SilentSink sink;
  ReaderContext ctx(stream.data(), stream.size(), sink);
  ThumbnailRequest request;
  request.useRowSkipping = rowSkipping;
  DecodeOutput out;
  Outcome o;
  o.ok = decodeStream(ctx, true, &request, out);
  o.code = ctx.errorCode;
  o.work = ctx.work;
  if (keep != nullptr) *keep = std::move(out);
  return o;
}

inline Outcome coefficientRead(const std::vector<uint8_t>& file, CoefficientImage* keep = nullptr) {
  const std::vector<uint8_t> stream = withEoi(file);
  SilentSink sink;
  CoefficientImage image;
  Outcome o;
  o.ok = readCoefficients(stream.data(), stream.size(), sink, image);
  o.code = image.errorCode;
  o.work = image.work;
  if (keep != nullptr) *keep = std::move(image);
  return o;
}

// Where two coefficient images first differ, within each component's own
// blocks (the MCU padding is the encoder's choice); empty when they agree.
inline std::string firstBlockDifference(const CoefficientImage& a, const CoefficientImage& b) {
  if (a.planes.size() != b.planes.size() || a.frame.components.size() != a.planes.size() ||
      b.frame.components.size() != b.planes.size())
    return "different component counts";
  for (std::size_t c = 0; c < a.planes.size(); ++c) {
    const FrameComponent& fc = a.frame.components[c];
    const FrameComponent& other = b.frame.components[c];
    if (fc.widthInBlocks != other.widthInBlocks || fc.heightInBlocks != other.heightInBlocks)
      return "component " + std::to_string(c) + " differs in size";
    for (int row = 0; row < fc.heightInBlocks; ++row)
      for (int col = 0; col < fc.widthInBlocks; ++col)
        if (std::memcmp(a.planes[c].block(row, col), b.planes[c].block(row, col), 64 * sizeof(int16_t)) != 0)
          return "component " + std::to_string(c) + ", block row " + std::to_string(row) + ", column " +
                 std::to_string(col);
  }
  return {};
}

}  // namespace fnw::test
