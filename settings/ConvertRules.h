// The rules that turn the text of one setting into its value. Each takes the
// text as read from the settings file and the value to use when the text is
// empty or does not convert.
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

int32_t IntegerRule(std::u16string_view text, int32_t fallback);
double FloatRule(std::u16string_view text, double fallback, char16_t decimalSeparator);
bool BooleanRule(std::u16string_view text, bool fallback);
