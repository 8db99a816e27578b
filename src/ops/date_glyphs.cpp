/*
 * Holds the date imprint's two glyph sets as compile-time tables of row codes, and answers for
 * each glyph, row and cell whether that cell is ink. A date character maps to a glyph index,
 * glyphRows picks that glyph's row codes, and glyphCellInk expands one code into its four cells.
 */
#include "ops/date_glyphs.h"

namespace fnw {

namespace {

// Cells of each row code, left cell in bit 3.
constexpr std::array<uint8_t, 6> kRowCells = {
    0b0000,  // 0
    0b0100,  // 1
    0b0001,  // 2
    0b0101,  // 3
    0b0010,  // 4
    0b0111,  // 5
};

// Turns a 16-character literal into row codes by subtracting '0' from each character; the array
// size leaves room only for the literal's terminator, which is not read.
constexpr GlyphRows rows(const char (&text)[kGlyphRows + 1]) {
  GlyphRows r{};
  for (int i = 0; i < kGlyphRows; ++i) r[i] = static_cast<uint8_t>(text[i] - '0');
  return r;
}

constexpr std::array<GlyphRows, kGlyphCount> kNormal = {
    rows("0000000000000000"),  // blank
    rows("5533333333333355"),  // 0
    rows("4444444444444444"),  // 1
    rows("5522222255111155"),  // 2
    rows("5522225522222255"),  // 3
    rows("3333333355222222"),  // 4
    rows("5511115522222255"),  // 5
    rows("5511115533333355"),  // 6
    rows("5533332222222222"),  // 7
    rows("5533335533333355"),  // 8
    rows("5533333355222255"),  // 9
};

constexpr std::array<GlyphRows, kGlyphCount> kBold = {
    rows("0000000000000000"),  // blank
    rows("5555333333335555"),  // 0
    rows("4444444444444444"),  // 1
    rows("5555225555115555"),  // 2
    rows("5555225555225555"),  // 3
    rows("3333335555222222"),  // 4
    rows("5555115555225555"),  // 5
    rows("5555115555335555"),  // 6
    rows("5555332222222222"),  // 7
    rows("5555335555335555"),  // 8
    rows("5555335555225555"),  // 9
};

}  // namespace

const GlyphRows& glyphRows(int index, bool bold) {
  // An index outside 0..10 falls back to the blank glyph.
  if (index < 0 || index >= kGlyphCount) index = 0;
  return bold ? kBold[index] : kNormal[index];
}

bool glyphCellInk(int code, int cell) {
  if (code < 0 || code >= static_cast<int>(kRowCells.size()) || cell < 0 || cell >= kGlyphCells) {
    return false;
  }
  // Cell 0 reads bit 3 and cell 3 reads bit 0.
  return (kRowCells[code] >> (kGlyphCells - 1 - cell)) & 1;
}

int glyphForDateChar(char c, int position) {
  if (c < '0' || c > '9') return 0;
  // A '0' at position 5 gives 0 (blank), the same '0' at position 6 gives 1, and a '7' anywhere
  // gives 8.
  if (c == '0' && (position == 5 || position == 8)) return 0;
  return c - '0' + 1;
}

}  // namespace fnw
