// Reading a whole stream down to its quantised coefficients, as a save pass
// needs them: every scan decoded into per-component block arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "codec/decode_work.h"
#include "codec/jpeg_frame.h"
#include "codec/message_sink.h"
#include "codec/open_image.h"

namespace fnw {

struct CoefficientImage {
  FrameInfo frame;        // geometry computed; component table numbers as read
  QuantTableSet quant;    // tables in force at the end of the stream
  // One array per frame component, in frame order, padded to whole MCUs:
  // blocksWide = mcusPerRow * H, blocksHigh = mcuRows * V (for a one-component
  // frame: widthInBlocks x heightInBlocks).
  std::vector<BlockArray> planes;
  ColourType colourType = ColourType::Unrecognised;
  StreamTraits traits;
  KeptMarkerList kept;
  ExifFacts exif;
  bool jfifSeen = false;
  bool exifSeen = false;
  bool adobeSeen = false;
  int adobeTransform = 0;
  int errorCode = 0;  // first reader code (warnings included), 0 when none
  // The read failed for want of memory (the reader itself sets no code then).
  bool outOfMemory = false;
  DecodeWork work;  // what the read cost, also when it failed
};

// Decodes every scan of the stream until EOI. Returns false when the stream
// cannot be decoded (out.errorCode then says why when the reader set a code).
// Reader warnings leave the result usable and are reported in out.errorCode;
// nothing is sent to the sink except literal reader messages.
// `consumed`, when set, is told now and then that no byte before an offset
// will be read again, so a caller that drops the stream afterwards can give
// its memory back as decoding goes.
bool readCoefficients(const uint8_t* data, std::size_t size, MessageSink& sink,
                      CoefficientImage& out,
                      std::function<void(std::size_t)> consumed = nullptr);

// The largest and smallest dequantised DC value of the first component, as a
// display decode finds them. Worked out on demand: most passes never ask.
DcRange firstComponentDcRange(const CoefficientImage& image);

}  // namespace fnw
