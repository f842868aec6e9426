/*
 * Checks the settings text converters against tables of texts, each paired with the value it must
 * give or the reason it falls back. IntegerRule, BooleanRule and FloatRule each take the text of a
 * setting and a fallback, and return a Value and a Why. The tables pin down the grammar: optional
 * leading spaces, a sign, "$", "0x" or "x" before hexadecimal digits, and for floating point a
 * separator chosen by the caller. Anything else, including trailing blanks, non-ASCII digits,
 * overflow and other separators, leaves the fallback in place.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "settings/ConvertRules.h"
#include "host/common/Utf16Text.h"

namespace {

// One row of the integer table: the text, the fallback passed in, and the value the rule must
// return.
struct IntCase {
  const char* text;
  int32_t fallback;
  int32_t expected;
};

TEST(IntegerRule, Table) {
  // Hexadecimal reads as a 32-bit pattern and is then negated: "$FFFFFFFF" is -1, so "-$FFFFFFFF"
  // is 1, while "-$80000000" stays INT_MIN. Nine hexadecimal digits keep the fallback even when
  // the leading ones are zero in value, as "$100000000" shows.
  const IntCase cases[] = {
      {"4", 0, 4},          {"+4", 0, 4},         {"$4", 0, 4},          {"0x4", 0, 4},
      {"0X4", 0, 4},        {"x4", 0, 4},         {"X1f", 0, 31},        {"   4", 0, 4},
      {"0004", 0, 4},       {"-17", 0, -17},      {"-0", 9, 0},          {"4 ", 0, 0},
      {"4.0", 0, 0},        {"four", 0, 0},       {"\t4", 0, 0},         {"", 7, 7},
      {" ", 7, 7},          {"+", 7, 7},          {"-", 7, 7},           {"+-4", 7, 7},
      {"$", 7, 7},          {"0x", 7, 7},         {"$ 4", 7, 7},         {"00x4", 7, 7},
      {"2147483647", 2, INT_MAX},                 {"2147483648", 2, 2},  {"-2147483648", 2, INT_MIN},
      {"-2147483649", 2, 2},                      {"99999999999999999999", 2, 2},
      {"$FFFFFFFF", 0, -1}, {"-$FFFFFFFF", 0, 1}, {"$7FFFFFFF", 0, INT_MAX},
      {"$80000000", 0, INT_MIN},                  {"-$80000000", 0, INT_MIN},
      {"$000000000001", 0, 1},                    {"$100000000", 5, 5},  {"0x0000000100000000", 5, 5},
      {"$1G", 5, 5},        {"1e3", 5, 5},
      // Around the nine plain digits that convert without the full rule.
      {"999999999", 0, 999999999},                {"000000007", 0, 7},   {"0000000007", 0, 7},
      {"1000000000", 0, 1000000000},              {"", -3, -3},          {"0", 7, 0},
  };
  for (const IntCase& c : cases)
    EXPECT_EQ(IntegerRule(Utf8ToUtf16(c.text), c.fallback).Value, c.expected) << '"' << c.text << '"';
}

// Look-alike characters from outside ASCII are not digits, spaces or signs, so each keeps the
// fallback 3.
TEST(IntegerRule, OnlyAsciiDigitsAndSpaces) {
  EXPECT_EQ(IntegerRule(u"\uFF14", 3).Value, 3);        // fullwidth four
  EXPECT_EQ(IntegerRule(u"\u00A04", 3).Value, 3);       // no-break space
  EXPECT_EQ(IntegerRule(u"\u22124", 3).Value, 3);       // minus sign
  // The two-argument constructor keeps the NUL as a real character after the digit, and that
  // character makes the text malformed.
  EXPECT_EQ(IntegerRule(std::u16string(u"4\0", 2), 3).Value, 3);
}

// A boolean is read as an integer: 0 (also "00" or "$0") is false and any other integer is true.
// Words such as "false" or "no" are not numbers and keep the fallback, so they give true when the
// fallback is true.
TEST(BooleanRule, Table) {
  struct Case {
    const char* text;
    bool fallback;
    bool expected;
  };
  const Case cases[] = {
      {"0", true, false},     {"1", false, true},    {"-1", false, true},  {"2", false, true},
      {"$10", false, true},   {"$0", true, false},   {"false", true, true}, {"no", true, true},
      {"", true, true},       {"", false, false},    {"false", false, false}, {"00", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BooleanRule(Utf8ToUtf16(c.text), c.fallback).Value, c.expected) << '"' << c.text << '"';
}

struct FloatCase {
  const char* text;
  double fallback;
  double expected;
};

// This compares the bits rather than using ==, so -0.0 and 0.0 count as different and a lost sign
// fails the test.
void ExpectSameDouble(double actual, double expected, const char* text) {
  EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
      << '"' << text << "\" gave " << actual << ", expected " << expected;
}

// A lone separator or exponent mark converts to zero, as "." and "e7" show, and "1e" reads as 1.
// Overflow keeps the fallback. Underflow gives a zero with its sign kept. "3e-324" rounds up to
// the smallest subnormal, and "9007199254740993" rounds to the even neighbour 2^53.
TEST(FloatRule, FullStopSeparator) {
  const FloatCase cases[] = {
      {"12.5", 20, 12.5},
      {"2.5e1", 10, 25},
      {"  2.5e1  ", 10, 25},
      {"25", 10, 25},
      {"+3", 10, 3},
      {"-3.25", 10, -3.25},
      {"1E2", 10, 100},
      {"1e+2", 10, 100},
      {"1e-2", 10, 0.01},
      {".5", 10, 0.5},
      {"5.", 10, 5},
      {".", 10, 0},
      {"E", 10, 0},
      {"e7", 10, 0},
      {"1e", 10, 1},
      {"1e+", 10, 1},
      {"-.", 10, -0.0},
      {"0.1", 10, 0.1},
      {"1 000", 10, 10},
      {"INF", 10, 10},
      {"nan", 10, 10},
      {"0x10", 10, 10},
      {"1e400", 10, 10},
      {"-1e400", 10, 10},
      {"1.7976931348623157e308", 10, 1.7976931348623157e308},
      {"1.7976931348623159e308", 10, 10},
      {"1e-400", 10, 0},
      {"-1e-400", 10, -0.0},
      {"4.9406564584124654e-324", 10, 4.9406564584124654e-324},
      {"0.000000001e-316", 10, 0},
      {"1000000000000e-336", 10, 0},
      {"3e-324", 10, 4.9406564584124654e-324},
      {"0e99999999999999999999", 10, 0},
      {"1e-99999999999999999999", 10, 0},
      {"1e99999999999999999999", 10, 10},
      {"123456789012345678901234567890", 10, 1.2345678901234568e29},
      {"", 10, 10},
      {"   ", 10, 10},
      {"-", 10, 10},
      {"+ 1", 10, 10},
      {"1.5.2", 10, 10},
      {"1e5.", 10, 10},
      {"12,5", 10, 10},
      {"\t1", 10, 10},
      {"1\t", 10, 10},
      {"1ee2", 10, 10},
      {"--1", 10, 10},
      // Around the fifteen plain digits that convert without the full rule.
      {"0", 10, 0},
      {"999999999999999", 10, 999999999999999.0},
      {"9007199254740993", 10, 9007199254740992.0},
      {"000000000000000000000000000042", 10, 42},
  };
  for (const FloatCase& c : cases) ExpectSameDouble(FloatRule(Utf8ToUtf16(c.text), c.fallback, u'.').Value, c.expected, c.text);
}

// With ',' as the separator the full stop is foreign, so "12.5" keeps the fallback 20. "1,000"
// reads as 1, not as a thousand.
TEST(FloatRule, CommaSeparator) {
  const FloatCase cases[] = {
      {"12,5", 20, 12.5}, {"12.5", 20, 20}, {",5e1", 20, 5}, {"1,000", 20, 1}, {"1,2,3", 20, 20},
  };
  for (const FloatCase& c : cases) ExpectSameDouble(FloatRule(Utf8ToUtf16(c.text), c.fallback, u',').Value, c.expected, c.text);
}

// The single 1 sits at the 2001st decimal place, so e2001 brings it back to exactly 1.0, but only
// if no digit is dropped along the way.
TEST(FloatRule, LongTextRoundsCorrectly) {
  // 2047 characters, as long as a setting can be: rounding must see every digit.
  std::string text = "0." + std::string(2000, '0');
  text += "1";
  // Zeros pad the text to 2047 characters, leaving exactly five for "e2001".
  text += std::string(2047 - text.size() - 5, '0');
  text += "e2001";
  ASSERT_EQ(text.size(), 2047u);
  ExpectSameDouble(FloatRule(Utf8ToUtf16(text), 10, u'.').Value, 1.0, "0.000...1e2001");
  // Longer than any setting still converts.
  const std::string longer = std::string(5000, '0') + "7";
  ExpectSameDouble(FloatRule(Utf8ToUtf16(longer), 10, u'.').Value, 7.0, "5000 zeros then 7");
}

// Each malformed text with the reason its rule keeps the fallback; a text
// that converts has none.
TEST(ConvertRules, ReasonTable) {
  using R = ConvertReason;
  // character and hexadecimal are compared only when the reason is NotADigit. hexadecimal says
  // which kind of digit was expected.
  struct Case {
    const char* text;
    char rule;  // 'i' integer, '.' or ',' floating point with that separator
    ConvertReason reason;
    char16_t character = 0;
    bool hexadecimal = false;
  };
  const Case cases[] = {
      {"", 'i', R::Empty},
      {" ", 'i', R::NoDigits},
      {"-", 'i', R::NoDigits},
      {"$", 'i', R::NoDigits},
      {"0x", 'i', R::NoDigits},
      {"xx", 'i', R::NoDigits},
      {"abc", 'i', R::NoDigits},
      {"$1$2", 'i', R::NotADigit, u'$', true},
      {"$1G", 'i', R::NotADigit, u'G', true},
      {"12a", 'i', R::NotADigit, u'a'},
      {"4 ", 'i', R::NotADigit, u' '},
      {"\t4", 'i', R::NotADigit, u'\t'},
      {"+-4", 'i', R::NotADigit, u'-'},
      {"00x4", 'i', R::NotADigit, u'x'},
      {"$100000000", 'i', R::TooManyHexDigits},
      {"0x0000000100000000", 'i', R::TooManyHexDigits},
      {"2147483648", 'i', R::OutOfRange},
      {"-2147483649", 'i', R::OutOfRange},
      {"4.0", 'i', R::NotWholeNumber},
      {"4,5", 'i', R::NotWholeNumber},
      {"1e3", 'i', R::NotWholeNumber},
      {"$FFFFFFFF", 'i', R::Converted},
      {"-2147483648", 'i', R::Converted},
      {"", '.', R::Empty},
      {" + ", '.', R::NoDigits},
      {"12,5", '.', R::OtherSeparator},
      {"12.5", ',', R::OtherSeparator},
      {"1.5.2", '.', R::NotADigit, u'.'},
      {"12x", '.', R::NotADigit, u'x'},
      {"INF", '.', R::NotADigit, u'I'},
      {"1e400", '.', R::OutOfRange},
      {"1e-400", '.', R::Converted},
      {".", '.', R::Converted},
  };
  for (const Case& c : cases) {
    const std::u16string text = Utf8ToUtf16(c.text);
    // The fallback 0 does not matter here, because only the reason is read.
    const ConvertWhy why = c.rule == 'i' ? IntegerRule(text, 0).Why : FloatRule(text, 0, c.rule == '.' ? u'.' : u',').Why;
    EXPECT_EQ(why.Reason, c.reason) << '"' << c.text << '"';
    if (c.reason == R::NotADigit) {
      EXPECT_EQ(why.Character, c.character) << '"' << c.text << '"';
      EXPECT_EQ(why.Hexadecimal, c.hexadecimal) << '"' << c.text << '"';
    }
  }
  // BooleanRule reports the integer reasons: "no" has no digits.
  EXPECT_EQ(BooleanRule(u"no", true).Why.Reason, R::NoDigits);
}

}  // namespace
