#include "codec/progressive_encoder.h"

#include <cstdlib>

namespace fnw {

namespace {
constexpr int kZrl = 0xF0;
constexpr int kMaxDcCategory = 11;
constexpr int kMaxAcCategory = 10;
constexpr int kMaxEobCategory = 14;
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

void ProgressiveEncoder::emitSymbol(const DerivedTable* t, SymbolCounts* c, int symbol) {
  if (!out_) {
    ++(*c)[symbol];
    return;
  }
  int len = t->size[symbol];
  if (len == 0) {
    failed_ = true;
    return;
  }
  out_->put(t->code[symbol], len);
}

void ProgressiveEncoder::emitCodedValue(const DerivedTable* t, SymbolCounts* c, int symbol,
                                        uint32_t bits, int n) {
  if (!out_) {
    ++(*c)[symbol];
    return;
  }
  int len = t->size[symbol];
  if (len == 0) {
    failed_ = true;
    return;
  }
  if (n)
    out_->put((t->code[symbol] << n) | bits, len + n);
  else
    out_->put(t->code[symbol], len);
}

void ProgressiveEncoder::emitBits(const uint8_t* bits, int count) {
  if (!out_) return;
  // Up to 24 correction bits go out in one call.
  while (count > 0) {
    int n = count < 24 ? count : 24;
    uint32_t word = 0;
    for (int i = 0; i < n; ++i) word = (word << 1) | bits[i];
    out_->put(word, n);
    bits += n;
    count -= n;
  }
}

void ProgressiveEncoder::emitEobRun() {
  if (eobRun_ == 0) return;
  int n = magnitudeCategory(static_cast<unsigned>(eobRun_)) - 1;  // floor(log2(run))
  if (n > kMaxEobCategory) {
    failed_ = true;
    return;
  }
  emitCodedValue(acTable_, acCounts_, n << 4,
                 static_cast<uint32_t>(eobRun_) & ((1u << n) - 1), n);
  eobRun_ = 0;
  emitBits(correction_.data(), correctionCount_);
  correctionCount_ = 0;
}

bool ProgressiveEncoder::encodeBlock(const int16_t* block, int i) {
  if (dcScan_) {
    if (scan_.ah == 0) return dcFirst(block, i);
    dcRefine(block);
    return true;
  }
  if (scan_.ah == 0)
    acFirst(block);
  else
    acRefine(block);
  return !failed_;
}

bool ProgressiveEncoder::dcFirst(const int16_t* block, int i) {
  int v = block[0] >> scan_.al;  // arithmetic shift
  int diff = v - lastDc_[i];
  lastDc_[i] = v;
  int cat = magnitudeCategory(static_cast<unsigned>(std::abs(diff)));
  if (cat > kMaxDcCategory) return false;
  emitCodedValue(dcTable_[i], dcCounts_[i], cat, cat ? valueBits(diff, cat) : 0, cat);
  return !failed_;
}

void ProgressiveEncoder::dcRefine(const int16_t* block) {
  if (out_) out_->put(static_cast<uint32_t>(block[0] >> scan_.al) & 1u, 1);
}

void ProgressiveEncoder::acFirst(const int16_t* block) {
  const int al = scan_.al;
  int run = 0;
  for (int k = scan_.ss; k <= scan_.se; ++k) {
    int v = block[kZigzagToNatural[k]];
    int m = std::abs(v) >> al;
    if (m == 0) {
      ++run;
      continue;
    }
    emitEobRun();
    while (run > 15) {
      emitSymbol(acTable_, acCounts_, kZrl);
      run -= 16;
    }
    int cat = magnitudeCategory(static_cast<unsigned>(m));
    if (cat > kMaxAcCategory) {
      failed_ = true;
      return;
    }
    // A negative value sends the bit-inverse of its shifted magnitude.
    uint32_t bits = static_cast<uint32_t>(v < 0 ? ~m : m) & ((1u << cat) - 1);
    emitCodedValue(acTable_, acCounts_, (run << 4) + cat, bits, cat);
    run = 0;
  }
  if (run > 0) {
    ++eobRun_;
    if (eobRun_ == kMaxEobRun) emitEobRun();
  }
}

void ProgressiveEncoder::acRefine(const int16_t* block) {
  const int al = scan_.al;
  std::array<int, 64> mag;
  int eobPos = 0;  // last coefficient that becomes non-zero in this scan
  for (int k = scan_.ss; k <= scan_.se; ++k) {
    int m = std::abs(block[kZigzagToNatural[k]]) >> al;
    mag[k] = m;
    if (m == 1) eobPos = k;
  }

  // This block's correction bits follow those already waiting with the run.
  int start = correctionCount_;
  int count = 0;
  int run = 0;
  for (int k = scan_.ss; k <= scan_.se; ++k) {
    int m = mag[k];
    if (m == 0) {
      ++run;
      continue;
    }
    // Runs of 16 zeros before a later newly non-zero coefficient go out as
    // ZRL here, each followed by the correction bits of the coefficients it
    // passes over; zeros after the last new coefficient fold into the EOB.
    while (run > 15 && k <= eobPos) {
      emitEobRun();
      emitSymbol(acTable_, acCounts_, kZrl);
      run -= 16;
      emitBits(correction_.data() + start, count);
      start = 0;
      count = 0;
    }
    if (m > 1) {
      correction_[start + count++] = static_cast<uint8_t>(m & 1);
      continue;
    }
    emitEobRun();
    emitCodedValue(acTable_, acCounts_, (run << 4) + 1, block[kZigzagToNatural[k]] > 0 ? 1u : 0u, 1);
    emitBits(correction_.data() + start, count);
    start = 0;
    count = 0;
    run = 0;
  }
  if (run > 0 || count > 0) {
    ++eobRun_;
    correctionCount_ = start + count;
    if (eobRun_ == kMaxEobRun || correctionCount_ > kMaxCorrectionBits - 63) emitEobRun();
  }
}

void ProgressiveEncoder::restart(int number) {
  emitEobRun();
  if (out_) {
    out_->flushToByte();
    out_->marker(static_cast<uint8_t>(0xD0 + number));
  }
  if (dcScan_) {
    lastDc_.fill(0);
  } else {
    eobRun_ = 0;
    correctionCount_ = 0;
  }
}

bool ProgressiveEncoder::finish() {
  emitEobRun();
  if (out_) out_->flushToByte();
  return !failed_;
}

}  // namespace fnw
