// All the state of one decode. Nothing of a decode lives in process-wide
// storage, so decodes on several threads never interfere and one file's
// tables never leak into the next.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "codec/decode_work.h"
#include "codec/jpeg_frame.h"
#include "codec/message_sink.h"
#include "codec/open_image.h"

namespace fnw {

struct ReaderContext {
  ReaderContext(const uint8_t* bytes, std::size_t size, MessageSink& messageSink)
      : data(bytes), end(size), sink(messageSink) {}

  // Input.
  const uint8_t* data;
  std::size_t end;
  std::size_t pos = 0;
  MessageSink& sink;

  // Marker state.
  int pendingMarker = 0;  // found but not yet handled
  bool soiSeen = false;
  bool sofSeen = false;
  bool eoiReached = false;
  std::size_t discarded = 0;  // bytes skipped while searching (warning 255)
  // The data ended inside a marker segment or while a marker was sought: a
  // cut file rather than a malformed one.
  bool dataRanOut = false;
  int nextRestart = 0;

  bool jfifSeen = false;
  bool exifSeen = false;
  bool adobeSeen = false;
  int adobeTransform = 0;

  FrameInfo frame;
  ScanInfo scan;
  int restartInterval = 0;
  int scansRead = 0;

  std::array<HuffmanSpec, 4> dcTables{};
  std::array<HuffmanSpec, 4> acTables{};
  QuantTableSet quant;

  KeptMarkerList kept;
  ExifFacts exif;
  DcRange dcRange;

  // First fault of the decode wins; 0 = none.
  int errorCode = 0;
  void setError(int code) {
    if (errorCode == 0) errorCode = code;
  }
  void reportError() {
    if (errorCode != 0) sink.report(errorCode);
  }

  DecodeWork work;

  // Told, now and then while scans are decoded, that no byte before the
  // given offset will be read again (unset: nobody asks).
  std::function<void(std::size_t)> consumed;

  // Set by whoever may want the decode abandoned (unset: it runs to the
  // end). The decode loops look at it once per MCU row.
  const std::atomic<bool>* cancel = nullptr;
  bool cancelled() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }

  std::size_t bytesLeft() const { return end - pos; }
};

}  // namespace fnw
