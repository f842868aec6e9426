#include "settings/ConvertRules.h"

#include <charconv>
#include <string>
#include <system_error>

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Skips leading spaces and one sign; returns the position after them.
size_t SkipBlanksAndSign(std::u16string_view text, bool& negative) {
  size_t p = 0;
  while (p < text.size() && text[p] == u' ') ++p;
  negative = false;
  if (p < text.size() && (text[p] == u'+' || text[p] == u'-')) {
    negative = text[p] == u'-';
    ++p;
  }
  return p;
}

// Reads the hexadecimal digits that run to the end of text.
bool ParseHex(std::u16string_view digits, uint32_t& bits) {
  if (digits.empty()) return false;
  uint32_t value = 0;
  int significant = 0;
  for (char16_t c : digits) {
    const int d = HexValue(c);
    if (d < 0) return false;
    if (significant > 0 || d != 0) ++significant;
    if (significant > 8) return false;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  bits = value;
  return true;
}

// Reads the decimal digits that run to the end of text as a magnitude that
// fits the signed 32-bit range with the given sign.
bool ParseDecimal(std::u16string_view digits, bool negative, uint32_t& magnitude) {
  if (digits.empty()) return false;
  const uint64_t limit = negative ? 2147483648u : 2147483647u;
  uint64_t value = 0;
  for (char16_t c : digits) {
    if (!IsDigit(c)) return false;
    value = value * 10 + static_cast<uint64_t>(c - u'0');
    if (value > limit) return false;
  }
  magnitude = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

int32_t IntegerRule(std::u16string_view text, int32_t fallback) {
  if (text.empty()) return fallback;
  bool negative = false;
  size_t p = SkipBlanksAndSign(text, negative);
  const std::u16string_view rest = text.substr(p);
  uint32_t bits = 0;
  if (!rest.empty() && (rest[0] == u'$' || rest[0] == u'x' || rest[0] == u'X')) {
    if (!ParseHex(rest.substr(1), bits)) return fallback;
  } else if (rest.size() >= 2 && rest[0] == u'0' && (rest[1] == u'x' || rest[1] == u'X')) {
    if (!ParseHex(rest.substr(2), bits)) return fallback;
  } else {
    if (!ParseDecimal(rest, negative, bits)) return fallback;
  }
  // Negation wraps in 32 bits: -$80000000 stays -2147483648.
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

bool BooleanRule(std::u16string_view text, bool fallback) {
  return IntegerRule(text, fallback ? 1 : 0) != 0;
}

double FloatRule(std::u16string_view text, double fallback, char16_t decimalSeparator) {
  if (text.empty()) return fallback;
  // The text is rewritten as ASCII for std::from_chars: sign, integer digits
  // (a lone 0 when there are none), fraction and exponent; at most one
  // character longer than the text. A setting read from the file is at most
  // 2047 units, so the fixed buffer holds it.
  char stack[2048 + 8];
  std::string heap;
  char* ascii = stack;
  if (text.size() + 8 > sizeof stack) {
    heap.resize(text.size() + 8);
    ascii = heap.data();
  }
  size_t out = 0;

  bool negative = false;
  size_t p = SkipBlanksAndSign(text, negative);
  size_t end = text.size();
  while (end > p && text[end - 1] == u' ') --end;
  if (p == end) return fallback;  // nothing after the blanks and the sign

  if (negative) ascii[out++] = '-';
  const size_t intStart = p;
  while (p < end && IsDigit(text[p])) ascii[out++] = static_cast<char>(text[p++]);
  const size_t intDigits = p - intStart;
  if (intDigits == 0) ascii[out++] = '0';

  // Decimal position of the first significant mantissa digit, counted from
  // the units place (units = 0, tenths = -1); used to tell overflow from
  // underflow when from_chars reports a value out of range.
  long long firstSignificant = 0;
  bool anySignificant = false;
  for (size_t k = intStart; k < intStart + intDigits; ++k) {
    if (text[k] != u'0') {
      firstSignificant = static_cast<long long>(intStart + intDigits - k) - 1;
      anySignificant = true;
      break;
    }
  }

  if (p < end && text[p] == decimalSeparator) {
    ++p;
    const size_t fracStart = p;
    if (p < end && IsDigit(text[p])) ascii[out++] = '.';
    while (p < end && IsDigit(text[p])) {
      if (!anySignificant && text[p] != u'0') {
        firstSignificant = -static_cast<long long>(p - fracStart) - 1;
        anySignificant = true;
      }
      ascii[out++] = static_cast<char>(text[p++]);
    }
  }

  long long exponent = 0;
  if (p < end && (text[p] == u'e' || text[p] == u'E')) {
    ++p;
    bool expNegative = false;
    if (p < end && (text[p] == u'+' || text[p] == u'-')) expNegative = text[p++] == u'-';
    const size_t expStart = p;
    while (p < end && IsDigit(text[p])) {
      if (exponent < 100000000) exponent = exponent * 10 + (text[p] - u'0');
      ++p;
    }
    if (p > expStart) {
      ascii[out++] = 'e';
      if (expNegative) ascii[out++] = '-';
      for (size_t k = expStart; k < p; ++k) ascii[out++] = static_cast<char>(text[k]);
      if (expNegative) exponent = -exponent;
    }
  }
  if (p != end) return fallback;

  double value = 0;
  const auto [ptr, ec] = std::from_chars(ascii, ascii + out, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range of a double does not convert; below it reads as zero.
    if (anySignificant && firstSignificant + exponent >= 0) return fallback;
    return negative ? -0.0 : 0.0;
  }
  if (ec != std::errc() || ptr != ascii + out) return fallback;
  return value;
}
