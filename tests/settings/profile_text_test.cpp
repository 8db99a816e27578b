/*
 * Tests the conversions that turn settings text into numbers and back. profileInteger reads a
 * decimal integer, scanHex a hexadecimal one, parseValueList five integers separated by commas,
 * and formatValueList and formatColour write values out.
 */
#include <gtest/gtest.h>

#include "settings/profile_text.h"

namespace fnw::settings {
namespace {

// After leading blanks an optional sign and decimal digits are read up to the first other
// character. "- 5" gives 0 because a blank follows the sign, and "0x10" gives the 0 before the x.
// Results wrap modulo 2^32: 4294967295 becomes -1.
TEST(ProfileInteger, ReadsTheLeadingIntegerOnly) {
  struct Case {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"100", 100},        {"12abc", 12},       {"1.9", 1},          {"-5", -5},
      {"+7", 7},           {"-0", 0},           {"abc", 0},          {"-", 0},
      {"- 5", 0},          {"0x10", 0},         {"  42", 42},        {"007", 7},
      {"2147483647", 2147483647},
      // The platform's conversion wraps instead of saturating.
      {"4294967295", -1},  {"4294967296", 0},   {"-2147483648", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(profileInteger(c.text), c.expected) << c.text;
}

// An optional 0x is taken, but "0xg" gives the lone 0. "-1" negates to 0xFFFFFFFF, and nine digits
// give all ones rather than the low 32 bits. No digit at all gives nullopt.
TEST(ScanHex, ReadsAsPercentLxWithAThirtyTwoBitLong) {
  struct Case {
    const char* text;
    std::optional<uint32_t> expected;
  } cases[] = {
      {"FFCC00", 0xFFCC00u},   {"ffcc00", 0xFFCC00u},  {"808080zz", 0x808080u},
      {"0x1A", 0x1Au},         {"0xg", 0u},            {" 12", 0x12u},
      {"-1", 0xFFFFFFFFu},     {"1FFFFFFFF", 0xFFFFFFFFu},
      {"zz", std::nullopt},    {"", std::nullopt},     {"-", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(scanHex(c.text), c.expected) << c.text;
}

// At most five numbers are read, stopping at the first that fails. Entries of -1 are dropped, the
// rest move forward, and -1 fills the end: "-1,-1,5" gives {5,-1,-1,-1,-1}.
TEST(ValueList, ScanStopsAtFirstNonNumberAndPacksOutMinusOnes) {
  struct Case {
    const char* text;
    ValueList expected;
  } cases[] = {
      {"100,-1,200", {100, 200, -1, -1, -1}},
      {"0,32,64,96,128", {0, 32, 64, 96, 128}},
      {"1,2,3,4,5,6", {1, 2, 3, 4, 5}},
      {"1, 2", {1, 2, -1, -1, -1}},   // %d skips blanks before a number
      {"1 ,2", {1, -1, -1, -1, -1}},  // ...but the comma must follow at once
      {"7,x,9", {7, -1, -1, -1, -1}},
      {"-1,-1,5", {5, -1, -1, -1, -1}},
      {"x,5", {-1, -1, -1, -1, -1}},
      {"", {-1, -1, -1, -1, -1}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseValueList(c.text), c.expected) << c.text;
  EXPECT_EQ(formatValueList({100, 200, -1, -1, -1}), "100,200,-1,-1,-1");
}

// The colour is zero-padded to six digits: 0xABCDE becomes "0ABCDE".
TEST(FormatColour, SixDigitsInTheRequestedCase) {
  EXPECT_EQ(formatColour(0xFFCC00, HexCase::Lower), "ffcc00");
  EXPECT_EQ(formatColour(0xABCDE, HexCase::Upper), "0ABCDE");
}

}  // namespace
}  // namespace fnw::settings
