#include "codec/progressive_encoder.h"

#include <bit>
#include <cstdlib>

namespace fnw {

namespace {
constexpr int kZrl = 0xF0;
constexpr int kMaxDcCategory = 11;
constexpr int kMaxAcCategory = 10;
constexpr int kMaxEobCategory = 14;

// The band Ss..Se as bits of a zig-zag mask.
inline uint64_t bandBits(int ss, int se) {
  uint64_t upTo = se == 63 ? ~0ULL : (1ULL << (se + 1)) - 1;
  return upTo & ~((1ULL << ss) - 1);
}
}  // namespace

ProgressiveEncoder::ProgressiveEncoder(const ScanInfo& scan, BitWriter* out)
    : scan_(scan), out_(out), dcScan_(scan.ss == 0) {}

void ProgressiveEncoder::setDcTable(int i, const DerivedTable* table, SymbolCounts* counts) {
  dcTable_[i] = table;
  dcCounts_[i] = counts;
}

void ProgressiveEncoder::setAcTable(const DerivedTable* table, SymbolCounts* counts) {
  acTable_ = table;
  acCounts_ = counts;
}

template <bool kCount>
void ProgressiveEncoder::emitCodedValue(BitWriter& w, const DerivedTable* t, SymbolCounts* c,
                                        int symbol, uint32_t bits, int n) {
  if constexpr (kCount) {
    ++(*c)[symbol];
  } else {
    int len = t->size[symbol];
    if (len == 0) {
      failed_ = true;
      return;
    }
    if (n)
      w.put((t->code[symbol] << n) | bits, len + n);
    else
      w.put(t->code[symbol], len);
  }
}

template <bool kCount>
void ProgressiveEncoder::emitBits(BitWriter& w, const uint8_t* bits, int count) {
  if constexpr (!kCount) {
    // Up to 24 correction bits go out in one call.
    while (count > 0) {
      int n = count < 24 ? count : 24;
      uint32_t word = 0;
      for (int i = 0; i < n; ++i) word = (word << 1) | bits[i];
      w.put(word, n);
      bits += n;
      count -= n;
    }
  }
}

template <bool kCount>
void ProgressiveEncoder::emitEobRun(BitWriter& w) {
  if (eobRun_ == 0) return;
  int n = std::bit_width(static_cast<unsigned>(eobRun_)) - 1;  // floor(log2(run))
  if (n > kMaxEobCategory) {
    failed_ = true;
    return;
  }
  emitCodedValue<kCount>(w, acTable_, acCounts_, n << 4,
                         static_cast<uint32_t>(eobRun_) & ((1u << n) - 1), n);
  eobRun_ = 0;
  emitBits<kCount>(w, correction_.data(), correctionCount_);
  correctionCount_ = 0;
}

bool ProgressiveEncoder::encodeBlock(const int16_t* block, int i) {
  if (!out_) {
    BitWriter none;
    return codeBlock<true>(block, i, none);
  }
  BitWriter w = *out_;  // in registers for the block (see BitWriter)
  bool ok = codeBlock<false>(block, i, w);
  *out_ = w;
  return ok;
}

bool ProgressiveEncoder::encodeBlocks(const int16_t* first, int n) {
  if (!out_) {
    BitWriter none;
    return codeBlocks<true>(first, n, none);
  }
  BitWriter w = *out_;
  bool ok = codeBlocks<false>(first, n, w);
  *out_ = w;
  return ok;
}

template <bool kCount>
bool ProgressiveEncoder::codeBlocks(const int16_t* first, int n, BitWriter& w) {
  // The kind of scan is chosen once for the whole run.
  if (dcScan_) {
    for (int b = 0; b < n; ++b, first += 64)
      if (!codeBlock<kCount>(first, 0, w)) return false;
  } else if (scan_.ah == 0) {
    for (int b = 0; b < n; ++b, first += 64) acFirst<kCount>(first, w);
  } else {
    for (int b = 0; b < n; ++b, first += 64) acRefine<kCount>(first, w);
  }
  return !failed_;
}

template <bool kCount>
bool ProgressiveEncoder::codeBlock(const int16_t* block, int i, BitWriter& w) {
  if (dcScan_) {
    if (scan_.ah == 0) return dcFirst<kCount>(block, i, w);
    // Refinement: bit Al of the DC, raw; no table, no counting pass.
    if constexpr (!kCount) w.put(static_cast<uint32_t>(block[0] >> scan_.al) & 1u, 1);
    return true;
  }
  if (scan_.ah == 0)
    acFirst<kCount>(block, w);
  else
    acRefine<kCount>(block, w);
  return !failed_;
}

template <bool kCount>
bool ProgressiveEncoder::dcFirst(const int16_t* block, int i, BitWriter& w) {
  int v = block[0] >> scan_.al;  // arithmetic shift
  int diff = v - lastDc_[i];
  lastDc_[i] = v;
  int cat = magnitudeCategory(static_cast<unsigned>(std::abs(diff)));
  if (cat > kMaxDcCategory) return false;
  emitCodedValue<kCount>(w, dcTable_[i], dcCounts_[i], cat, cat ? valueBits(diff, cat) : 0, cat);
  return !failed_;
}

template <bool kCount>
void ProgressiveEncoder::acFirst(const int16_t* block, BitWriter& w) {
  const uint64_t band = bandBits(scan_.ss, scan_.se);
  uint64_t bits = shiftedMasks(block, scan_.al).nonZero & band;
  int prev = scan_.ss - 1;
  while (bits) {
    int k = std::countr_zero(bits);
    bits &= bits - 1;
    int run = k - prev - 1;
    prev = k;
    emitEobRun<kCount>(w);
    while (run > 15) {
      emitCodedValue<kCount>(w, acTable_, acCounts_, kZrl, 0, 0);
      run -= 16;
    }
    int v = block[kZigzagToNatural[k]];
    int m = std::abs(v) >> scan_.al;
    int cat = magnitudeCategory(static_cast<unsigned>(m));
    if (cat > kMaxAcCategory) {
      failed_ = true;
      return;
    }
    // A negative value sends the bit-inverse of its shifted magnitude.
    uint32_t value = static_cast<uint32_t>(v < 0 ? ~m : m) & ((1u << cat) - 1);
    emitCodedValue<kCount>(w, acTable_, acCounts_, (run << 4) + cat, value, cat);
  }
  if (prev < scan_.se) {
    ++eobRun_;
    if (eobRun_ == kMaxEobRun) emitEobRun<kCount>(w);
  }
}

template <bool kCount>
void ProgressiveEncoder::acRefine(const int16_t* block, BitWriter& w) {
  const uint64_t band = bandBits(scan_.ss, scan_.se);
  CoefficientMasks masks = shiftedMasks(block, scan_.al);
  uint64_t ones = masks.ones & band;
  // The last coefficient that becomes non-zero in this scan.
  int eobPos = ones ? 63 - std::countl_zero(ones) : 0;

  // This block's correction bits follow those already waiting with the run.
  int start = correctionCount_;
  int count = 0;
  int run = 0;
  int prev = scan_.ss - 1;
  uint64_t bits = masks.nonZero & band;
  while (bits) {
    int k = std::countr_zero(bits);
    bits &= bits - 1;
    run += k - prev - 1;  // zeros only: earlier non-zero values do not end a run
    prev = k;
    // Runs of 16 zeros before a later newly non-zero coefficient go out as
    // ZRL here, each followed by the correction bits of the coefficients it
    // passes over; zeros after the last new coefficient fold into the EOB.
    while (run > 15 && k <= eobPos) {
      emitEobRun<kCount>(w);
      emitCodedValue<kCount>(w, acTable_, acCounts_, kZrl, 0, 0);
      run -= 16;
      emitBits<kCount>(w, correction_.data() + start, count);
      start = 0;
      count = 0;
    }
    if (!((ones >> k) & 1)) {  // already non-zero: one correction bit
      if constexpr (!kCount) {  // counting needs only how many there are
        int m = std::abs(block[kZigzagToNatural[k]]) >> scan_.al;
        correction_[start + count] = static_cast<uint8_t>(m & 1);
      }
      ++count;
      continue;
    }
    emitEobRun<kCount>(w);
    emitCodedValue<kCount>(w, acTable_, acCounts_, (run << 4) + 1,
                           block[kZigzagToNatural[k]] > 0 ? 1u : 0u, 1);
    emitBits<kCount>(w, correction_.data() + start, count);
    start = 0;
    count = 0;
    run = 0;
  }
  run += scan_.se - prev;
  if (run > 0 || count > 0) {
    ++eobRun_;
    correctionCount_ = start + count;
    if (eobRun_ == kMaxEobRun || correctionCount_ > kMaxCorrectionBits - 63) emitEobRun<kCount>(w);
  }
}

void ProgressiveEncoder::restart(int number) {
  if (out_) {
    emitEobRun<false>(*out_);
    out_->flushToByte();
    out_->marker(static_cast<uint8_t>(0xD0 + number));
  } else {
    BitWriter none;
    emitEobRun<true>(none);
  }
  if (dcScan_) {
    lastDc_.fill(0);
  } else {
    eobRun_ = 0;
    correctionCount_ = 0;
  }
}

bool ProgressiveEncoder::finish() {
  if (out_) {
    emitEobRun<false>(*out_);
    out_->flushToByte();
  } else {
    BitWriter none;
    emitEobRun<true>(none);
  }
  return !failed_;
}

}  // namespace fnw
