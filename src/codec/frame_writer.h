// Everything of a new stream after its metadata: DQT, SOF, for every scan the
// DHT/DRI/SOS headers and the entropy-coded data, and EOI. The caller (the
// save pass) has already written SOI and the kept segments into `out`.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/jpeg_frame.h"
#include "codec/open_image.h"
#include "codec/output_buffer.h"

namespace fnw {

// One destination component, in frame order.
struct EncodeComponent {
  uint8_t id = 0;
  int h = 1;
  int v = 1;
  int quantTable = 0;  // 0..3
  int dcTable = 0;     // Huffman table numbers 0..3
  int acTable = 0;
  // Quantised coefficients in natural order. Must cover at least the
  // component's own blocks (ceil(width*h/(8*hmax)) x ceil(height*v/(8*vmax)));
  // padding past that is never read: the edges are coded as dummy blocks.
  const BlockArray* blocks = nullptr;
};

struct EncodeOptions {
  bool optimise = false;       // tables built from the picture's statistics
  bool progressive = false;    // SOF2 with the fixed scan lists; always optimised
  bool successive = true;      // successive approximation in the YCbCr list
  bool restartPerRow = false;  // a restart marker after every MCU row of each scan
  // Coding on several threads, with the same bytes as on one: a sequential
  // scan in pieces of whole MCU rows; progressive scans counted ahead on
  // other threads while the calling thread codes them in order. At
  // most `threads` at once (0: up to four, no more than the machine has);
  // each piece of a sequential scan, and a progressive picture as a whole,
  // must have at least `minBlocksPerChunk` blocks, below which a thread
  // costs more than it saves. Tests lower both to split small pictures.
  int threads = 0;
  int minBlocksPerChunk = 16384;
};

struct EncodeJob {
  int width = 0;
  int height = 0;
  int precision = 8;
  ColourType colourSpace = ColourType::Unrecognised;  // chooses the progressive scan list
  std::vector<EncodeComponent> components;
  QuantTableSet quant;  // natural order; a table is written once per stream
  // Tables used without optimisation: 0 luminance and 1 chrominance of
  // T.81 Annex K.3; 2 and 3 undefined unless the caller fills them.
  std::array<HuffmanSpec, 4> dcTables = defaultDcTables();
  std::array<HuffmanSpec, 4> acTables = defaultAcTables();
  EncodeOptions options;

  static std::array<HuffmanSpec, 4> defaultDcTables();
  static std::array<HuffmanSpec, 4> defaultAcTables();
};

// The destination checks made when output starts, in this order: width or
// height 0 or no components (18), width or height over 65,500 (23),
// precision other than 8 (9), more than 10 components (14), a sampling factor
// outside 1..4 (11), a quantisation table number outside 0..3 (30), a Huffman
// table number outside 0..3 (28). Returns false with errorCode set.
bool checkEncodeJob(const EncodeJob& job, int& errorCode);

// Writes DQT, SOF, every scan (headers and entropy-coded data) and EOI after
// whatever `out` already holds. Runs checkEncodeJob first. On failure returns
// false with errorCode set to a save-pass code (3, 4, 8, 9, 11, 12, 13, 14,
// 18, 21, 22, 23, 28, 30, 32) and `out` holds an unusable partial stream.
bool writeFrameAndScans(const EncodeJob& job, OutputBuffer& out, int& errorCode);

// Sequential output (SOF0/SOF1, one interleaved scan) of a job whose
// coefficients arrive an MCU row at a time, for passes that never hold the
// whole picture. The same bytes as writeFrameAndScans for sequential output.
// With optimised tables every row is first counted (countRows, in order),
// then coded.
class SequentialRowWriter {
 public:
  SequentialRowWriter(const EncodeJob& job, OutputBuffer& out);
  ~SequentialRowWriter();
  SequentialRowWriter(const SequentialRowWriter&) = delete;
  SequentialRowWriter& operator=(const SequentialRowWriter&) = delete;

  // Checks the job and sets up the scan; the other calls do it when needed.
  bool prepare(int& errorCode);
  // MCU rows of the scan (block rows for a one-component frame); 0 when the
  // job is refused.
  int mcuRows();
  // The statistics of rows [rowBegin, rowEnd) for optimised tables, with the
  // arrays laid out as for writeRows. Only before begin.
  bool countRows(int rowBegin, int rowEnd, int& errorCode);
  // Builds the optimised tables from the counts when the job asks for them,
  // and writes DQT, SOF, DHT, DRI and SOS.
  bool begin(int& errorCode);
  // Codes MCU rows [rowBegin, rowEnd) in order. Each component's `blocks`
  // array holds exactly those rows: its row 0 is block row rowBegin * v of
  // the component (rowBegin for a one-component frame).
  bool writeRows(int rowBegin, int rowEnd, int& errorCode);
  // Pads the last byte and writes EOI.
  bool finish(int& errorCode);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fnw
