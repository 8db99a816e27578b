// The four progressive coding procedures of T.81 G.1.2: DC first scans, DC
// refinement scans, AC first scans with end-of-band runs, and AC refinement
// scans with their correction bits. The same walk serves the counting pass
// of optimised tables (no writer: symbols are counted, raw bits dropped).
#pragma once

#include <array>
#include <cstdint>

#include "codec/bit_writer.h"
#include "codec/huffman_encoder.h"
#include "codec/jpeg_frame.h"

namespace fnw {

class ProgressiveEncoder {
 public:
  // `out` null makes this a counting pass.
  ProgressiveEncoder(const ScanInfo& scan, BitWriter* out);

  // The table of scan component i for a DC first scan; `counts` in a
  // counting pass, `table` in an output pass.
  void setDcTable(int i, const DerivedTable* table, SymbolCounts* counts);
  // The table of the one component of an AC scan.
  void setAcTable(const DerivedTable* table, SymbolCounts* counts);

  // Codes one block of scan component i. False on a category out of range
  // or a symbol without a code.
  bool encodeBlock(const int16_t* block, int i);
  // Codes n consecutive blocks (64 coefficients apart) of a one-component scan.
  bool encodeBlocks(const int16_t* first, int n);
  // Before the MCU that follows a restart interval: closes the pending run,
  // writes RSTn (output pass) and resets the predictions or the run state.
  void restart(int number);
  // Closes the pending run and pads the last byte.
  bool finish();

 private:
  // Counting passes (kCount) and output passes share every decision; the
  // flag is a template argument so the hot loops carry no run-time test.
  // Output goes to `w`, a local copy of the writer for the block (unused
  // when counting).
  template <bool kCount>
  bool codeBlock(const int16_t* block, int i, BitWriter& w);
  template <bool kCount>
  bool codeBlocks(const int16_t* first, int n, BitWriter& w);
  template <bool kCount>
  bool dcFirst(const int16_t* block, int i, BitWriter& w);
  template <bool kCount>
  void acFirst(const int16_t* block, BitWriter& w);
  template <bool kCount>
  void acRefine(const int16_t* block, BitWriter& w);
  template <bool kCount>
  void emitCodedValue(BitWriter& w, const DerivedTable* t, SymbolCounts* c, int symbol, uint32_t bits,
                      int n);
  template <bool kCount>
  void emitBits(BitWriter& w, const uint8_t* bits, int count);
  template <bool kCount>
  void emitEobRun(BitWriter& w);

  // A run is emitted before it overflows 15 bits, and before the buffered
  // correction bits could overflow when the next block adds up to 63.
  static constexpr int kMaxEobRun = 0x7FFF;
  static constexpr int kMaxCorrectionBits = 1000;

  ScanInfo scan_;
  BitWriter* out_;
  bool dcScan_;
  bool failed_ = false;
  std::array<const DerivedTable*, kMaxScanComponents> dcTable_{};
  std::array<SymbolCounts*, kMaxScanComponents> dcCounts_{};
  const DerivedTable* acTable_ = nullptr;
  SymbolCounts* acCounts_ = nullptr;
  std::array<int, kMaxScanComponents> lastDc_{};
  int eobRun_ = 0;
  int correctionCount_ = 0;
  std::array<uint8_t, kMaxCorrectionBits + 64> correction_{};
};

}  // namespace fnw
