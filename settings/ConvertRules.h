// The rules that turn the text of one setting into its value. Each takes the
// text as read from the settings file and the value to use when the text is
// empty or does not convert, and returns the value with the reason it is
// the fallback (Converted when it is not).
//
// Integer: leading spaces (U+0020 only), at most one sign (+ or -), then
//   decimal digits within the signed 32-bit range, or a hexadecimal number
//   after $, x, X, 0x or 0X with at most eight digits after leading zeros,
//   whose 32-bit pattern reads as signed and is then negated for a minus
//   sign; nothing may follow the digits.
// Floating point: leading spaces, at most one sign, a non-empty rest of
//   digits, optionally the decimal separator and digits, optionally E or e
//   with an optional sign and digits (any of these digit runs may be empty),
//   then trailing spaces. Rounded to the nearest double; too large does not
//   convert, too small reads as zero.
// Boolean: the integer rule with 1 or 0 as the fallback; true unless 0.
#pragma once

#include <cstdint>
#include <string_view>

enum class ConvertReason : uint8_t {
  Converted,
  Empty,             // no text at all
  NoDigits,          // nothing but blanks, a sign or a hexadecimal mark
  NotADigit,         // Character is not a digit of the number's base
  TooManyHexDigits,  // more than eight hexadecimal digits after leading zeros
  OutOfRange,        // beyond the signed 32-bit range, or the largest double
  NotWholeNumber,    // an integer written with a fraction or an exponent
  OtherSeparator,    // a number with the decimal separator this locale does not use
};

// Why a rule used its fallback.
struct ConvertWhy {
  ConvertReason Reason = ConvertReason::Converted;
  char16_t Character = 0;    // for NotADigit: the first such character
  bool Hexadecimal = false;  // for NotADigit: the number is hexadecimal
};

template <typename T>
struct Conversion {
  T Value;
  ConvertWhy Why;
};

Conversion<int32_t> IntegerRule(std::u16string_view text, int32_t fallback);
Conversion<double> FloatRule(std::u16string_view text, double fallback, char16_t decimalSeparator);
Conversion<bool> BooleanRule(std::u16string_view text, bool fallback);

// The rule of each field type, for code that handles every kind alike.
inline Conversion<int32_t> ConvertSetting(std::u16string_view text, int32_t fallback, char16_t) {
  return IntegerRule(text, fallback);
}
inline Conversion<double> ConvertSetting(std::u16string_view text, double fallback, char16_t decimalSeparator) {
  return FloatRule(text, fallback, decimalSeparator);
}
inline Conversion<bool> ConvertSetting(std::u16string_view text, bool fallback, char16_t) {
  return BooleanRule(text, fallback);
}
