/*
 * Converts between the single-colour choice, held as Cb/Cr offsets, and its inputs: the 256 by 256
 * picker's clicks and colours, and the text field's hex, RGB or Cb Cr forms. It also builds the
 * label and checks stored tint values; each text path ends in the -128..127 check.
 */
#include "ops/cbcr_colour.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace fnw {

namespace {

bool inRange(int v) { return v >= -128 && v <= 127; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whitespace-separated decimal integers; false on anything else.
bool readDecimals(std::string_view text, std::vector<int>& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
    std::size_t start = i;
    long value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      value = value * 10 + (text[i++] - '0');
      // The cap stops long digit runs before value can overflow; any number above 100000 fails the
      // whole text.
      if (value > 100000) return false;
    }
    // A sign with no digits after it, as in "- 5", is refused.
    if (i == start) return false;
    // A number glued to another character, as in "12a" or "3,4", is refused.
    if (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) return false;
    out.push_back(static_cast<int>(negative ? -value : value));
  }
  return true;
}

}  // namespace

Rgb pickerColour(int x, int y) {
  const int cb = x - 128, cr = y - 128;
  Rgb c;
  c.r = static_cast<uint8_t>(128 + cr);
  c.b = static_cast<uint8_t>(128 + cb);
  // 128 * (1 - (30/59)(Cb/128) - (11/59)(Cr/128)), exactly: always positive
  // here, so the division truncates as the formula does.
  c.g = static_cast<uint8_t>((59 * 128 - 30 * cb - 11 * cr) / 59);
  return c;
}

CbCr pickerChoice(int x, int y, bool shift) {
  if (shift) return {};
  return {x - 128, y - 128};
}

std::optional<CbCr> cbcrFromRgb(int r, int g, int b) {
  CbCr c;
  // Worked values: white 255,255,255 gives 0,0; pure red gives Cr 127 (127.5 truncated) and Cb
  // -43; pure blue gives Cb 127 and Cr -20.
  c.cr = (50000 * r - 41869 * g - 8131 * b) / 100000;
  c.cb = (50000 * b - 16874 * r - 33126 * g) / 100000;
  if (!inRange(c.cb) || !inRange(c.cr)) return std::nullopt;
  return c;
}

std::optional<CbCr> parseColourText(std::string_view text) {
  if (!text.empty() && text[0] == '#') {
    if (text.size() != 7) return std::nullopt;
    int v[3];
    for (int i = 0; i < 3; ++i) {
      const int hi = hexDigit(text[1 + 2 * i]), lo = hexDigit(text[2 + 2 * i]);
      if (hi < 0 || lo < 0) return std::nullopt;
      v[i] = hi * 16 + lo;
    }
    return cbcrFromRgb(v[0], v[1], v[2]);
  }
  std::vector<int> n;
  // Empty or blank text yields no numbers and so ends in the final nothing.
  if (!readDecimals(text, n)) return std::nullopt;
  if (n.size() == 3) {
    for (int v : n) {
      if (v < 0 || v > 255) return std::nullopt;
    }
    return cbcrFromRgb(n[0], n[1], n[2]);
  }
  if (n.size() == 2) {
    // Two numbers are taken as Cb then Cr, with no conversion.
    if (!inRange(n[0]) || !inRange(n[1])) return std::nullopt;
    return CbCr{n[0], n[1]};
  }
  return std::nullopt;
}

std::string cbcrLabel(CbCr c) {
  char text[40];
  std::snprintf(text, sizeof text, "Cb= %d  Cr= %d", c.cb, c.cr);
  return text;
}

// Out-of-range values become 0, not the nearest bound: 200 reads 0.
int clampTintSetting(int value) { return inRange(value) ? value : 0; }

}  // namespace fnw
