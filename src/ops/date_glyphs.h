// The bitmap font of the date imprint: eleven glyphs (index 0 blank, 1..10 the
// digits 0..9) in a normal and a bold set. A glyph is 16 rows of four cells;
// each row is stored as a code that selects one of six cell patterns.
#pragma once

#include <array>
#include <cstdint>

namespace fnw {

inline constexpr int kGlyphCount = 11;
inline constexpr int kGlyphRows = 16;
inline constexpr int kGlyphCells = 4;

using GlyphRows = std::array<uint8_t, kGlyphRows>;  // row codes 0..5, top row first

// Row codes of glyph `index` (0..10) from the normal or the bold set.
const GlyphRows& glyphRows(int index, bool bold);

// Whether cell `cell` (0..3, left to right) of a row with code `code` is ink.
bool glyphCellInk(int code, int cell);

// Glyph index of a character of the date text at position `position`: a digit
// d gives d + 1, anything else the blank; a 0 in the tens of the month (5) or
// the day (8) is left blank, as a film camera's date back does.
int glyphForDateChar(char c, int position);

}  // namespace fnw
