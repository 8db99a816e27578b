// Huffman decoding of sequential and progressive scans into coefficient
// blocks, with restart handling and the tolerant behaviour on damaged data.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "codec/bit_reader.h"
#include "codec/huffman_decoder.h"
#include "codec/reader_context.h"

namespace fnw {

class EntropyDecoder {
 public:
  explicit EntropyDecoder(ReaderContext& ctx);

  // Thumbnails of large pictures keep only the DC coefficients.
  bool dcOnly = false;

  // Validates the scan just read and prepares its tables; false = the decode
  // fails (the error code is set).
  bool startScan();

  // Decodes one MCU into `blocks` (the scan's blocks in MCU order). With
  // `skip` the MCU is left as it is (row skipping). Returns false when the
  // input ran out without a marker.
  bool decodeMcu(int16_t* const* blocks, bool skip = false);

  // End of a scan's data: bytes left unused count as discarded.
  void finishScan();

  // Decoding by intervals on several threads. resumeAtInterval() puts the
  // decoder in the state of the first MCU after a restart marker (the caller
  // has placed ctx.pos just past it and set ctx.nextRestart); restartNow()
  // handles the restart marker that ends the interval just decoded, exactly
  // as the first MCU of the next interval would.
  void resumeAtInterval();
  void restartNow() { processRestart(); }

  // Every coefficient of every component has been coded down to its last
  // bit (progressive frames; sequential ones are judged by their scans'
  // components). False when scans are missing, as in a file cut between two
  // scans.
  bool progressionComplete() const;

  // The scan's data has ended at a marker and no restart marker can resume
  // it: every later MCU of the scan decodes as nothing, so the caller may
  // stop walking them (a short file naming a large frame, or many scans of
  // one, would otherwise loop over every MCU of every scan).
  bool scanDataEnded() const {
    if (!br_.insufficient) return false;
    if (ctx_.restartInterval == 0) return true;
    // A pending marker that is neither a restart marker (D0-D7) nor one that
    // the resynchronisation skips (below C0) stays pending at every later
    // restart, so no later interval decodes either (and the warnings are set
    // already).
    const int m = ctx_.pendingMarker;
    return m >= 0xC0 && (m < 0xD0 || m > 0xD7);
  }

  // Geometry of the current scan.
  int blocksInMcu() const { return blocksInMcu_; }
  // Frame component index of each block of an MCU.
  int blockComponent(int i) const { return blockComp_[static_cast<std::size_t>(i)]; }
  bool interleaved() const { return ctx_.scan.count > 1; }
  int mcusPerRow() const { return mcusPerRow_; }
  int mcuRows() const { return mcuRows_; }

  // The progressive scan kind of the current scan.
  bool isDcFirstScan() const { return ctx_.scan.ss == 0 && ctx_.scan.ah == 0; }

 private:
  enum class Kind { Sequential, DcFirst, DcRefine, AcFirst, AcRefine };

  bool processRestart();
  void decodeSequential(int16_t* const* blocks);
  void decodeDcFirst(int16_t* const* blocks);
  void decodeDcRefine(int16_t* const* blocks);
  void decodeAcFirst(int16_t* block);
  void decodeAcRefine(int16_t* block);
  bool checkProgression();

  ReaderContext& ctx_;
  BitReader br_;
  Kind kind_ = Kind::Sequential;
  std::array<HuffmanDecoder, 4> dc_{};
  std::array<HuffmanDecoder, 4> ac_{};
  std::array<const HuffmanDecoder*, kMaxBlocksInMcu> blockDc_{};
  std::array<const HuffmanDecoder*, kMaxBlocksInMcu> blockAc_{};
  std::array<int, kMaxBlocksInMcu> blockComp_{};
  std::array<int, kMaxBlocksInMcu> blockScanComp_{};
  std::array<int, kMaxScanComponents> predictor_{};
  int blocksInMcu_ = 0;
  int mcusPerRow_ = 0;
  int mcuRows_ = 0;
  int restartsLeft_ = 0;
  int eobRun_ = 0;
  // Progressive: lowest bit decoded so far, per component and position.
  std::vector<std::array<int, 64>> coefBits_;
};

}  // namespace fnw
