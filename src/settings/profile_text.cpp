/*
 * Converts profile value text in both directions. It scans decimal and hexadecimal numbers by the
 * C scanf and strtoul rules, strips quotes, trims blanks, compares names without regard to ASCII
 * case, and formats the five-number lists and the six-digit colours. scanDecimal is the shared
 * core of profileInteger and parseValueList; it moves the caller's position only when an item
 * scans, so a failed item leaves the position where it was.
 */
#include "settings/profile_text.h"

#include <cstdio>

namespace fnw::settings {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives the value of one hexadecimal digit, or -1 for any other character; callers use -1 as the
// stop test.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void skipBlanks(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && isProfileBlank(text[pos])) ++pos;
}

// One "%d" item starting at `pos`: blanks, sign, at least one digit. The sum
// is kept in unsigned arithmetic so that long digit runs wrap instead of
// overflowing.
std::optional<int32_t> scanDecimal(std::string_view text, std::size_t& pos) {
  // Works on a copy of the position, so a lone sign or a non-digit leaves `pos` unchanged.
  std::size_t p = pos;
  skipBlanks(text, p);
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  if (p >= text.size() || !isDigit(text[p])) return std::nullopt;
  uint32_t value = 0;
  while (p < text.size() && isDigit(text[p])) value = value * 10u + static_cast<uint32_t>(text[p++] - '0');
  pos = p;
  // Negation in unsigned form: "-5" gives 2^32-5, which converts back to -5 as a 32-bit
  // two's-complement value.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

}  // namespace

bool equalNoCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool isProfileBlank(char c) {
  // These are the six characters that isspace accepts in the C locale.
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimProfileBlanks(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && isProfileBlank(text[begin])) ++begin;
  while (end > begin && isProfileBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

int32_t profileInteger(std::string_view text) {
  std::size_t pos = 0;
  // Text with no digit, such as "abc" or a lone "-", scans to nothing and reads as 0.
  return scanDecimal(text, pos).value_or(0);
}

std::string unquoteProfileValue(std::string_view value) {
  // At least two characters are required, so a single quote character is kept. Mixed quotes, such
  // as 'x", are not stripped.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::optional<uint32_t> scanHex(std::string_view text) {
  std::size_t p = 0;
  skipBlanks(text, p);
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  // "0x" is a prefix only when a hexadecimal digit follows; "0xg" reads as 0.
  if (p + 2 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X') &&
      hexDigit(text[p + 2]) >= 0) {
    p += 2;
  }
  if (p >= text.size() || hexDigit(text[p]) < 0) return std::nullopt;
  uint64_t value = 0;
  bool overflow = false;
  for (; p < text.size() && hexDigit(text[p]) >= 0; ++p) {
    value = value * 16u + static_cast<uint64_t>(hexDigit(text[p]));
    // The value is clamped at every step, so the 64-bit accumulator cannot overflow on a long run
    // of digits. Example: "0x100000000" exceeds 32 bits and returns 0xFFFFFFFF.
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      value = 0xFFFFFFFFu;
    }
  }
  // Out-of-range text saturates as strtoul does, whatever its sign.
  if (overflow) return 0xFFFFFFFFu;
  uint32_t result = static_cast<uint32_t>(value);
  // Example: "-1" gives 0xFFFFFFFF through unsigned negation.
  return negative ? 0u - result : result;
}

ValueList parseValueList(std::string_view text) {
  ValueList scanned;
  // A slot holding -1 is one the scan did not reach.
  scanned.fill(-1);
  std::size_t count = 0, pos = 0;
  // Example: "5,-1,7" scans 5, -1 and 7. The packing loop below drops the -1 and gives
  // {5,7,-1,-1,-1}.
  while (count < scanned.size()) {
    auto item = scanDecimal(text, pos);
    if (!item) break;
    scanned[count++] = *item;
    // The format's comma must follow at once; a blank before it ends the scan.
    if (pos >= text.size() || text[pos] != ',') break;
    ++pos;
  }
  ValueList list;
  list.fill(-1);
  std::size_t used = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (scanned[i] != -1) list[used++] = scanned[i];
  }
  return list;
}

std::string formatValueList(const ValueList& list) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    // All five slots are written, unused ones as -1, so the text reads back to the same list:
    // {5,7,-1,-1,-1} becomes "5,7,-1,-1,-1".
    out += std::to_string(list[i]);
  }
  return out;
}

std::string formatColour(uint32_t colour, HexCase hexCase) {
  char buf[16];
  // Six is only the minimum width, so a value above 24 bits prints more digits: 0x1234567 prints
  // seven.
  std::snprintf(buf, sizeof buf, hexCase == HexCase::Upper ? "%06X" : "%06x",
                static_cast<unsigned>(colour));
  return buf;
}

}  // namespace fnw::settings
