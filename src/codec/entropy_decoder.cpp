/*
 * Decodes the Huffman-coded data of one JPEG scan into 64-coefficient blocks, for sequential
 * frames and for the four kinds of progressive scan. startScan lays out the blocks of an MCU,
 * checks the scan's parameters and its place in the progression, builds the Huffman tables and
 * clears the predictors. decodeMcu is then called once per MCU: it handles a restart boundary
 * through processRestart and hands the blocks to the routine for the scan's kind. finishScan
 * counts the bytes left unread. coefBits_ outlives each scan and records, per component and
 * coefficient, the last approximation bit coded, so progressionComplete can judge the whole
 * picture.
 */
#include "codec/entropy_decoder.h"

#include <algorithm>
#include <cstring>

#include "codec/marker_reader.h"
#include "res/string_table.h"

namespace fnw {
namespace {

constexpr int kRST0 = 0xD0;
constexpr int kSOF0 = 0xC0;

bool isRst(int m) { return m >= kRST0 && m <= kRST0 + 7; }

// The DC predictor kept to the 16 bits that a coefficient holds. The stored
// value is the same either way, but an unbounded sum overflows int after
// some 65,000 blocks of the largest difference.
int wrapDc(int v) { return static_cast<int16_t>(v); }

// A table that the stream never defined decodes with the standard table of
// its class, as motion-JPEG frames expect.
const HuffmanSpec& tableOrStandard(const std::array<HuffmanSpec, 4>& tables, int n, bool dc) {
  // n must be 0 to 3; startScan checks this before any call.
  const HuffmanSpec& t = tables[static_cast<std::size_t>(n)];
  if (t.defined) return t;
  if (dc) return n == 0 ? standardDcLuminance() : standardDcChrominance();
  return n == 0 ? standardAcLuminance() : standardAcChrominance();
}

}  // namespace

EntropyDecoder::EntropyDecoder(ReaderContext& ctx) : ctx_(ctx), br_(ctx) {
  // One array per frame component. -1 marks a coefficient that no scan has coded yet.
  coefBits_.assign(ctx.frame.components.size(), {});
  for (auto& c : coefBits_) c.fill(-1);
}

bool EntropyDecoder::startScan() {
  const ScanInfo& scan = ctx_.scan;
  FrameInfo& frame = ctx_.frame;
  // The frame may have changed since construction; a new component count restarts the progression
  // record.
  if (coefBits_.size() != frame.components.size()) {
    coefBits_.assign(frame.components.size(), {});
    for (auto& c : coefBits_) c.fill(-1);
  }

  // MCU layout.
  blocksInMcu_ = 0;
  // A single-component scan is not interleaved: one block per MCU, laid over the component's own
  // block grid rather than the frame's MCU grid.
  if (scan.count == 1) {
    const FrameComponent& c = frame.components[static_cast<std::size_t>(scan.component[0])];
    blocksInMcu_ = 1;
    blockComp_[0] = c.index;
    blockScanComp_[0] = 0;
    mcusPerRow_ = c.widthInBlocks;
    mcuRows_ = c.heightInBlocks;
  } else {
    // Interleaved: each component adds h*v blocks in scan order, so 4:2:0 YCbCr gives 2*2 + 1 + 1
    // = 6 blocks. The bound keeps blockComp_ and blockScanComp_ in range.
    for (int s = 0; s < scan.count; ++s) {
      const FrameComponent& c = frame.components[static_cast<std::size_t>(scan.component[static_cast<std::size_t>(s)])];
      int n = c.h * c.v;
      if (blocksInMcu_ + n > kMaxBlocksInMcu) {
        ctx_.setError(msg::kBadSampling);
        return false;
      }
      for (int i = 0; i < n; ++i) {
        blockComp_[static_cast<std::size_t>(blocksInMcu_)] = c.index;
        blockScanComp_[static_cast<std::size_t>(blocksInMcu_)] = s;
        ++blocksInMcu_;
      }
    }
    mcusPerRow_ = frame.mcusPerRow;
    mcuRows_ = frame.mcuRows;
  }
  for (int s = 0; s < scan.count; ++s) {
    const FrameComponent& c = frame.components[static_cast<std::size_t>(scan.component[static_cast<std::size_t>(s)])];
    if (c.quantTable < 0 || c.quantTable > 3) {
      ctx_.setError(msg::kBadQuantTable);
      return false;
    }
  }

  if (!frame.progressive) {
    // Wrong band or approximation values only record an error; the scan is still decoded as a full
    // sequential band.
    if (scan.ss != 0 || scan.se != 63 || scan.ah != 0 || scan.al != 0) ctx_.setError(msg::kSosParameter);
    kind_ = Kind::Sequential;
  } else {
    bool dcScan = scan.ss == 0;
    // A DC scan must end at 0. An AC band lies within 1..63 and covers one component. Refinement
    // must lower the bit by exactly one.
    bool ok = dcScan ? scan.se == 0 : (scan.ss <= scan.se && scan.se <= 63 && scan.count == 1);
    if (scan.ah != 0 && scan.ah != scan.al + 1) ok = false;
    if (scan.al > 13) ok = false;
    if (!ok) {
      ctx_.setError(msg::kBadParameter);
      return false;
    }
    kind_ = dcScan ? (scan.ah == 0 ? Kind::DcFirst : Kind::DcRefine)
                   : (scan.ah == 0 ? Kind::AcFirst : Kind::AcRefine);
    // A bad order records an error, but the scan still decodes.
    checkProgression();
  }

  // Tables the scan needs.
  for (int s = 0; s < scan.count; ++s) {
    const FrameComponent& c = frame.components[static_cast<std::size_t>(scan.component[static_cast<std::size_t>(s)])];
    // DC refinement reads raw bits and needs no table. AC refinement still needs its AC table.
    bool needDc = kind_ == Kind::Sequential || kind_ == Kind::DcFirst;
    bool needAc = kind_ == Kind::Sequential || kind_ == Kind::AcFirst || kind_ == Kind::AcRefine;
    if ((needDc && (c.dcTable < 0 || c.dcTable > 3)) || (needAc && (c.acTable < 0 || c.acTable > 3))) {
      ctx_.setError(msg::kHuffmanTableNumber);
      return false;
    }
    // A table that fails to build only records an error.
    if (needDc && !dc_[static_cast<std::size_t>(c.dcTable)].build(tableOrStandard(ctx_.dcTables, c.dcTable, true), true))
      ctx_.setError(msg::kHuffmanTableValue);
    if (needAc && !ac_[static_cast<std::size_t>(c.acTable)].build(tableOrStandard(ctx_.acTables, c.acTable, false), false))
      ctx_.setError(msg::kHuffmanTableValue);
  }
  for (int b = 0; b < blocksInMcu_; ++b) {
    const FrameComponent& c = frame.components[static_cast<std::size_t>(blockComp_[static_cast<std::size_t>(b)])];
    // The & 3 keeps the pointer inside dc_ and ac_ for a table number this scan never checked,
    // such as the DC table of an AC scan.
    blockDc_[static_cast<std::size_t>(b)] = &dc_[static_cast<std::size_t>(c.dcTable & 3)];
    blockAc_[static_cast<std::size_t>(b)] = &ac_[static_cast<std::size_t>(c.acTable & 3)];
  }

  predictor_.fill(0);
  eobRun_ = 0;
  br_.resetForScan();
  ++ctx_.work.scansDecoded;
  restartsLeft_ = ctx_.restartInterval;
  return true;
}

// Each coefficient in the band must be refined from the bit where it last stopped: ah must equal
// the stored al, with -1 counted as 0 so a first scan needs ah = 0. AC scans also need the DC
// already begun. Example: al=2, then ah=2 al=1, then ah=1 al=0 takes a coefficient from -1 to 2,
// 1, 0. The new al is stored even when the check fails.
bool EntropyDecoder::checkProgression() {
  const ScanInfo& scan = ctx_.scan;
  bool ok = true;
  for (int s = 0; s < scan.count; ++s) {
    auto& bits = coefBits_[static_cast<std::size_t>(scan.component[static_cast<std::size_t>(s)])];
    if (scan.ss != 0 && bits[0] < 0) ok = false;
    for (int k = scan.ss; k <= scan.se; ++k) {
      if (scan.ah != std::max(bits[static_cast<std::size_t>(k)], 0)) ok = false;
      bits[static_cast<std::size_t>(k)] = scan.al;
    }
  }
  if (!ok) ctx_.setError(msg::kScanOrder);
  return ok;
}

// A coefficient still at -1 (never coded) or above 0 (not refined to the last bit) makes the
// progression incomplete.
bool EntropyDecoder::progressionComplete() const {
  if (!ctx_.frame.progressive) return true;
  for (const auto& bits : coefBits_)
    for (int b : bits)
      if (b != 0) return false;
  return true;
}

// Drops the bits already buffered, then looks for RST(expected). Bytes below 0xC0 are skipped. A
// non-RST marker, or an RST one or two ahead, stays pending for the outer parser or for later
// restarts. An RST one or two behind is discarded and the search goes on. Any other RST is
// accepted in place of the expected one. Example: with 3 expected, RST5 stays pending, RST2 is
// dropped, and RST6 is taken as RST3.
bool EntropyDecoder::processRestart() {
  ctx_.discarded += br_.discardBuffered();
  const int expected = ctx_.nextRestart;
  for (;;) {
    int m = ctx_.pendingMarker;
    if (m == 0) {
      m = findNextMarker(ctx_);
      if (m == 0) break;  // out of data: nothing left to resynchronise with
      ctx_.pendingMarker = m;
    }
    if (m == kRST0 + expected) {
      ctx_.pendingMarker = 0;
      break;
    }
    ctx_.setError(msg::kRestartMarker);
    if (m < kSOF0) {
      ctx_.pendingMarker = 0;
      continue;
    }
    if (!isRst(m)) break;  // leave it pending
    int n = m - kRST0;
    if (n == ((expected + 1) & 7) || n == ((expected + 2) & 7)) break;  // leave it pending
    if (n == ((expected + 7) & 7) || n == ((expected + 6) & 7)) {
      ctx_.pendingMarker = 0;
      continue;
    }
    ctx_.pendingMarker = 0;  // any other: take it as the expected one
    break;
  }
  if (ctx_.discarded != 0) {
    ctx_.setError(msg::kExtraData);
    ctx_.discarded = 0;
  }
  // Restart numbers cycle through 0..7.
  ctx_.nextRestart = (expected + 1) & 7;
  predictor_.fill(0);
  eobRun_ = 0;
  restartsLeft_ = ctx_.restartInterval;
  // Reading resumes only once the marker is consumed; while one is pending, the bit reader must
  // not run past it.
  if (ctx_.pendingMarker == 0) br_.insufficient = false;
  return true;
}

// Counts every call, skipped or not. restartsLeft_ starts at the interval, so the first interval
// needs no marker. A skipped MCU, or one read after the data ran short, leaves its blocks
// untouched. Returns false once the bit reader is exhausted.
bool EntropyDecoder::decodeMcu(int16_t* const* blocks, bool skip) {
  ++ctx_.work.mcusDecoded;
  if (ctx_.restartInterval != 0) {
    if (restartsLeft_ == 0) processRestart();
    --restartsLeft_;
  }
  if (!skip && !br_.insufficient) {
    switch (kind_) {
      case Kind::Sequential:
        decodeSequential(blocks);
        break;
      case Kind::DcFirst:
        decodeDcFirst(blocks);
        break;
      case Kind::DcRefine:
        decodeDcRefine(blocks);
        break;
      case Kind::AcFirst:
        decodeAcFirst(blocks[0]);
        break;
      case Kind::AcRefine:
        decodeAcRefine(blocks[0]);
        break;
    }
  }
  return !br_.exhausted();
}

// Resets state as at a restart boundary but looks for no marker, for reading that begins at the
// start of an interval.
void EntropyDecoder::resumeAtInterval() {
  predictor_.fill(0);
  eobRun_ = 0;
  br_.resetForScan();
  restartsLeft_ = ctx_.restartInterval;
}

void EntropyDecoder::finishScan() { ctx_.discarded += br_.discardBuffered(); }

void EntropyDecoder::decodeSequential(int16_t* const* blocks) {
  using Fast = HuffmanDecoder::Fast;
  constexpr int kFastBits = HuffmanDecoder::kFastBits;
  for (int b = 0; b < blocksInMcu_; ++b) {
    int16_t* block = blocks[b];
    const HuffmanDecoder& dc = *blockDc_[static_cast<std::size_t>(b)];
    const HuffmanDecoder& ac = *blockAc_[static_cast<std::size_t>(b)];
    int& pred = predictor_[static_cast<std::size_t>(blockScanComp_[static_cast<std::size_t>(b)])];

    if (br_.bitsAvailable() < 16) br_.fill();
    // A lookup on the next kFastBits bits gives the code length and the value already
    // sign-extended. A miss or too few buffered bits falls back to the bit-by-bit decode.
    const Fast fd = dc.fast[br_.peek(kFastBits)];
    if (fd.length != 0 && fd.length <= br_.bitsAvailable()) {
      br_.skip(fd.length);
      pred = wrapDc(pred + fd.value);
    } else {
      int s = dc.decode(br_, ctx_);
      // Sizes above 15 from damaged tables are clamped, keeping getBits within range.
      if (s > 15) s = 15;
      if (s) pred = wrapDc(pred + extendValue(br_.getBits(s), s));
    }
    block[0] = static_cast<int16_t>(pred);

    for (int k = 1; k < 64; ++k) {
      if (br_.bitsAvailable() < 16) br_.fill();
      const Fast fa = ac.fast[br_.peek(kFastBits)];
      if (fa.length != 0 && fa.length <= br_.bitsAvailable()) {
        br_.skip(fa.length);
        if (fa.run == HuffmanDecoder::kEndOfBlock) break;
        k += fa.run;
        block[kZigzagToNatural[static_cast<std::size_t>(k)]] = fa.value;
        continue;
      }
      int rs = ac.decode(br_, ctx_);
      int r = rs >> 4, sz = rs & 15;
      if (sz) {
        k += r;
        block[kZigzagToNatural[static_cast<std::size_t>(k)]] =
            static_cast<int16_t>(extendValue(br_.getBits(sz), sz));
      } else {
        // Only ZRL (r = 15, size 0) goes on, skipping 16 positions with the loop's ++k; any other
        // zero-size code ends the block.
        if (r != 15) break;
        k += 15;
      }
    }
    // Thumbnails of large pictures use the DC value alone.
    if (dcOnly) std::memset(block + 1, 0, 63 * sizeof(int16_t));
  }
}

void EntropyDecoder::decodeDcFirst(int16_t* const* blocks) {
  const int al = ctx_.scan.al;
  for (int b = 0; b < blocksInMcu_; ++b) {
    int s = blockDc_[static_cast<std::size_t>(b)]->decode(br_, ctx_);
    if (s > 15) s = 15;
    int diff = s ? extendValue(br_.getBits(s), s) : 0;
    int& pred = predictor_[static_cast<std::size_t>(blockScanComp_[static_cast<std::size_t>(b)])];
    pred = wrapDc(pred + diff);
    // The unsigned shift places the value at bit al without shifting a negative int. Example: pred
    // -3 with al = 1 stores -6.
    blocks[b][0] = static_cast<int16_t>(static_cast<int>(static_cast<unsigned>(pred) << al));
  }
}

void EntropyDecoder::decodeDcRefine(int16_t* const* blocks) {
  // Each block gets one raw bit, ORed in at position al.
  const int bit = 1 << ctx_.scan.al;
  for (int b = 0; b < blocksInMcu_; ++b) {
    if (br_.getBit()) blocks[b][0] = static_cast<int16_t>(blocks[b][0] | bit);
  }
}

void EntropyDecoder::decodeAcFirst(int16_t* block) {
  // Blocks inside an end-of-band run keep all their coefficients at zero.
  if (eobRun_ > 0) {
    --eobRun_;
    return;
  }
  const int ss = ctx_.scan.ss, se = ctx_.scan.se, al = ctx_.scan.al;
  const HuffmanDecoder& ac = *blockAc_[0];
  for (int k = ss; k <= se; ++k) {
    int rs = ac.decode(br_, ctx_);
    int r = rs >> 4, s = rs & 15;
    if (s) {
      k += r;
      int v = extendValue(br_.getBits(s), s);
      // On damaged data k can run past 63; the min bounds the table index.
      block[kZigzagToNatural[static_cast<std::size_t>(std::min(k, 79))]] =
          static_cast<int16_t>(static_cast<int>(static_cast<unsigned>(v) << al));
    } else if (r == 15) {
      k += 15;
    } else {
      // EOBr covers 2^r plus r extra bits of blocks, this one included, hence the -1. Example: r =
      // 2 with extra bits 01 gives 5 blocks, this plus 4 more.
      eobRun_ = (1 << r) - 1;
      if (r) eobRun_ += static_cast<int>(br_.getBits(r));
      break;
    }
  }
}

void EntropyDecoder::decodeAcRefine(int16_t* block) {
  const int ss = ctx_.scan.ss, se = ctx_.scan.se;
  // p1 is the bit this scan adds and m1 its negative. A correction bit moves an already non-zero
  // coefficient away from zero. Example: with al = 1, 4 becomes 6 and -4 becomes -6.
  const int p1 = 1 << ctx_.scan.al;
  const int m1 = -p1;
  const HuffmanDecoder& ac = *blockAc_[0];
  auto refine = [&](int16_t& coef) {
    if (br_.getBit() && (coef & p1) == 0) coef = static_cast<int16_t>(coef >= 0 ? coef + p1 : coef + m1);
  };
  int k = ss;
  if (eobRun_ == 0) {
    for (; k <= se; ++k) {
      int rs = ac.decode(br_, ctx_);
      int r = rs >> 4, s = rs & 15;
      int value = 0;
      if (s) {
        if (s != 1) ctx_.setError(msg::kCorruptRefinement);
        value = br_.getBit() ? p1 : m1;
      } else if (r != 15) {
        // Here the run counts this block without the -1; the rest of its band is refined below
        // before the count drops.
        eobRun_ = 1 << r;
        if (r) eobRun_ += static_cast<int>(br_.getBits(r));
        break;
      }
      // Walk past r zero-history positions, refining non-zero ones.
      while (k <= se) {
        int16_t& coef = block[kZigzagToNatural[static_cast<std::size_t>(k)]];
        if (coef != 0) {
          refine(coef);
        } else {
          if (--r < 0) break;
        }
        ++k;
      }
      // Damaged data can run the walk one past the band's end (k <= 64);
      // the new value then lands where the zig-zag table's tail sends it
      // (position 63 for k = 64), as the reference decoder places it.
      if (value != 0) block[kZigzagToNatural[static_cast<std::size_t>(k)]] = static_cast<int16_t>(value);
    }
  }
  if (eobRun_ > 0) {
    // Inside a run, no new coefficients appear, but each non-zero one in the band still takes its
    // correction bit.
    for (; k <= se; ++k) {
      int16_t& coef = block[kZigzagToNatural[static_cast<std::size_t>(k)]];
      if (coef != 0) refine(coef);
    }
    --eobRun_;
  }
}

}  // namespace fnw
