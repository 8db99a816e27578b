// The single-colour choice: the CbCr picker's palette, the conversions of the
// text field's forms, and the label.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fnw {

struct CbCr {
  int cb = 0;  // offsets from 128, each -128..127
  int cr = 0;
  bool operator==(const CbCr&) const = default;
};

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// Colour of the picker at column x, row y (0..255): Cb = x - 128, Cr = y - 128.
Rgb pickerColour(int x, int y);
// A click on the picker; Shift picks neutral grey.
CbCr pickerChoice(int x, int y, bool shift);

// An RGB colour as Cb/Cr offsets (divisions truncating toward zero); nothing
// when either falls outside -128..127.
std::optional<CbCr> cbcrFromRgb(int r, int g, int b);

// The text field: "#rrggbb", "R G B" (each 0..255) or "Cb Cr".
std::optional<CbCr> parseColourText(std::string_view text);

// "Cb= %d  Cr= %d".
std::string cbcrLabel(CbCr c);

// Tint values as the settings hold them: anything outside -128..127 reads 0.
int clampTintSetting(int value);

}  // namespace fnw
