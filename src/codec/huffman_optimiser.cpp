#include "codec/huffman_optimiser.h"

#include <array>
#include <cstdint>

namespace fnw {

namespace {
constexpr int kSymbols = 257;
constexpr int kMaxCodeSize = 32;
}  // namespace

bool buildOptimalTable(const SymbolCounts& counts, HuffmanSpec& out, int& errorCode) {
  // 64-bit frequencies: merged counts of a huge picture can pass 2^32.
  std::array<uint64_t, kSymbols> freq{};
  for (int i = 0; i < 256; ++i) freq[i] = counts[i];
  freq[256] = 1;  // the pseudo-symbol keeps every real code off all 1-bits

  std::array<int, kSymbols> codeSize{};
  std::array<int, kSymbols> others;
  others.fill(-1);

  for (;;) {
    // c1: the smallest non-zero frequency, the larger symbol on ties;
    // c2: the next smallest one.
    int c1 = -1;
    uint64_t v = UINT64_MAX;
    for (int i = 0; i < kSymbols; ++i)
      if (freq[i] && freq[i] <= v) v = freq[i], c1 = i;
    int c2 = -1;
    v = UINT64_MAX;
    for (int i = 0; i < kSymbols; ++i)
      if (freq[i] && freq[i] <= v && i != c1) v = freq[i], c2 = i;
    if (c2 < 0) break;

    freq[c1] += freq[c2];
    freq[c2] = 0;
    ++codeSize[c1];
    while (others[c1] >= 0) {
      c1 = others[c1];
      ++codeSize[c1];
    }
    others[c1] = c2;
    ++codeSize[c2];
    while (others[c2] >= 0) {
      c2 = others[c2];
      ++codeSize[c2];
    }
  }

  std::array<int, kMaxCodeSize + 1> bits{};
  for (int i = 0; i < kSymbols; ++i) {
    if (!codeSize[i]) continue;
    if (codeSize[i] > kMaxCodeSize) {
      errorCode = 21;
      return false;
    }
    ++bits[codeSize[i]];
  }

  // Limit the lengths to 16: a pair at the longest length becomes one code a
  // bit shorter, and a shorter code splits into two to hold the other.
  for (int i = kMaxCodeSize; i > 16; --i) {
    while (bits[i] > 0) {
      int j = i - 2;
      while (bits[j] == 0) --j;
      bits[i] -= 2;
      ++bits[i - 1];
      bits[j + 1] += 2;
      --bits[j];
    }
  }
  // Drop the pseudo-symbol's code, one of the longest.
  int longest = 16;
  while (longest > 0 && bits[longest] == 0) --longest;
  if (longest > 0) --bits[longest];

  out = HuffmanSpec{};
  for (int i = 1; i <= 16; ++i) out.counts[i] = static_cast<uint8_t>(bits[i]);
  // Symbols in order of their unlimited code size, by value within a size:
  // the limiting above keeps that order valid.
  int p = 0;
  for (int size = 1; size <= kMaxCodeSize; ++size)
    for (int s = 0; s < 256; ++s)
      if (codeSize[s] == size) out.symbols[p++] = static_cast<uint8_t>(s);
  out.defined = true;
  return true;
}

}  // namespace fnw
