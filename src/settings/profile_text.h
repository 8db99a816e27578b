// Conversions between the text of an INI value and numbers, as the Windows
// private-profile calls and the C scanf formats used on those values do them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fnw::settings {

// The integer reading of GetPrivateProfileInt on a found, non-empty value:
// leading blanks, an optional sign, then decimal digits up to the first
// non-digit. Text without digits reads as 0. Digits beyond the 32-bit range
// wrap around as they do in the platform's conversion.
int32_t profileInteger(std::string_view text);

// The value text of GetPrivateProfileString: a pair of matching single or
// double quotes around the whole value is removed.
std::string unquoteProfileValue(std::string_view value);

// Scans `text` as "%lx" with a 32-bit unsigned long: blanks, optional sign,
// optional 0x, hexadecimal digits. Nothing when no digit can be read.
std::optional<uint32_t> scanHex(std::string_view text);

// Five integers, as scanned with "%d,%d,%d,%d,%d" and written with the same
// format; unused slots hold -1.
using ValueList = std::array<int32_t, 5>;

// Reads up to five comma-separated integers (the scan stops at the first item
// that is not a number) and packs every value other than -1 to the front.
ValueList parseValueList(std::string_view text);
std::string formatValueList(const ValueList& list);

// Colours as six hexadecimal digits, "%06X" or "%06x".
enum class HexCase { Upper, Lower };
std::string formatColour(uint32_t colour, HexCase hexCase);

// Names and extensions compare without regard to (ASCII) case, as on Windows.
bool equalNoCase(std::string_view a, std::string_view b);

// Blanks as the profile reader skips them around names and values.
bool isProfileBlank(char c);
std::string_view trimProfileBlanks(std::string_view text);

}  // namespace fnw::settings
