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

ConvertWhy Because(ConvertReason reason, char16_t character = 0, bool hexadecimal = false) {
  return {reason, character, hexadecimal};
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

// The digits in text that are not digits of the base: the first of them,
// and whether the base has any digit there at all.
template <typename IsBaseDigit>
ConvertWhy ForeignCharacter(std::u16string_view digits, bool hexadecimal, IsBaseDigit isDigit) {
  bool anyDigit = false;
  char16_t first = 0;
  bool foreign = false;
  for (char16_t c : digits) {
    if (isDigit(c)) {
      anyDigit = true;
    } else if (!foreign) {
      foreign = true;
      first = c;
    }
  }
  if (!foreign) return {};
  if (!anyDigit) return Because(ConvertReason::NoDigits);
  return Because(ConvertReason::NotADigit, first, hexadecimal);
}

// Reads the hexadecimal digits that run to the end of text.
ConvertWhy ParseHex(std::u16string_view digits, uint32_t& bits) {
  if (digits.empty()) return Because(ConvertReason::NoDigits);
  if (const ConvertWhy why = ForeignCharacter(digits, true, [](char16_t c) { return HexValue(c) >= 0; });
      why.Reason != ConvertReason::Converted)
    return why;
  uint32_t value = 0;
  int significant = 0;
  for (char16_t c : digits) {
    const int d = HexValue(c);
    if (significant > 0 || d != 0) ++significant;
    if (significant > 8) return Because(ConvertReason::TooManyHexDigits);
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  bits = value;
  return {};
}

// Where the parts of a number of the floating-point rule's form lie in a
// text, as far as the text has that form.
struct FloatForm {
  bool Negative = false;
  size_t Begin = 0;  // after the leading blanks and the sign
  size_t End = 0;    // before the trailing blanks
  size_t IntegerEnd = 0;  // the integer digits run from Begin
  bool Separator = false;
  size_t FractionBegin = 0, FractionEnd = 0;
  bool ExponentNegative = false;
  size_t ExponentBegin = 0, ExponentEnd = 0;
  size_t Stop = 0;  // where the form ends: End when the whole text has it
  bool Whole() const { return Begin < End && Stop == End; }
};

FloatForm ScanFloat(std::u16string_view text, char16_t separator) {
  FloatForm f;
  size_t p = SkipBlanksAndSign(text, f.Negative);
  f.Begin = p;
  size_t end = text.size();
  while (end > p && text[end - 1] == u' ') --end;
  f.End = end;
  while (p < end && IsDigit(text[p])) ++p;
  f.IntegerEnd = p;
  if (p < end && text[p] == separator) {
    f.Separator = true;
    f.FractionBegin = ++p;
    while (p < end && IsDigit(text[p])) ++p;
    f.FractionEnd = p;
  }
  if (p < end && (text[p] == u'e' || text[p] == u'E')) {
    ++p;
    if (p < end && (text[p] == u'+' || text[p] == u'-')) f.ExponentNegative = text[p++] == u'-';
    f.ExponentBegin = p;
    while (p < end && IsDigit(text[p])) ++p;
    f.ExponentEnd = p;
  }
  f.Stop = p;
  return f;
}

bool IsDecimalSeparator(char16_t c) { return c == u'.' || c == u','; }

// Whether text is a number of the floating-point rule with either separator.
bool IsFloatingPointNumber(std::u16string_view text) {
  return ScanFloat(text, u'.').Whole() || ScanFloat(text, u',').Whole();
}

// Reads the decimal digits that run to the end of rest as a magnitude that
// fits the signed 32-bit range with the given sign; text is the whole
// setting, to tell a number with a fraction or exponent.
ConvertWhy ParseDecimal(std::u16string_view text, std::u16string_view rest, bool negative, uint32_t& magnitude) {
  if (rest.empty()) return Because(ConvertReason::NoDigits);
  if (const ConvertWhy why = ForeignCharacter(rest, false, IsDigit); why.Reason != ConvertReason::Converted) {
    const bool fraction = why.Reason == ConvertReason::NotADigit &&
                          (IsDecimalSeparator(why.Character) || why.Character == u'e' || why.Character == u'E');
    if (fraction && IsFloatingPointNumber(text))
      return Because(ConvertReason::NotWholeNumber);
    return why;
  }
  const uint64_t limit = negative ? 2147483648u : 2147483647u;
  uint64_t value = 0;
  for (char16_t c : rest) {
    value = value * 10 + static_cast<uint64_t>(c - u'0');
    if (value > limit) return Because(ConvertReason::OutOfRange);
  }
  magnitude = static_cast<uint32_t>(value);
  return {};
}

// A text of nothing but 1 to Digits decimal digits, as settings files
// mostly hold: its value, or -1 for any other text.
template <size_t Digits>
int64_t PlainDigits(std::u16string_view text) {
  if (text.empty() || text.size() > Digits) return -1;
  int64_t value = 0;
  for (char16_t c : text) {
    if (!IsDigit(c)) return -1;
    value = value * 10 + (c - u'0');
  }
  return value;
}

}  // namespace

Conversion<int32_t> IntegerRule(std::u16string_view text, int32_t fallback) {
  // Nine digits always fit the signed 32-bit range.
  if (const int64_t plain = PlainDigits<9>(text); plain >= 0) return {static_cast<int32_t>(plain), {}};
  if (text.empty()) return {fallback, Because(ConvertReason::Empty)};
  bool negative = false;
  size_t p = SkipBlanksAndSign(text, negative);
  const std::u16string_view rest = text.substr(p);
  uint32_t bits = 0;
  ConvertWhy why;
  if (!rest.empty() && (rest[0] == u'$' || rest[0] == u'x' || rest[0] == u'X')) {
    why = ParseHex(rest.substr(1), bits);
  } else if (rest.size() >= 2 && rest[0] == u'0' && (rest[1] == u'x' || rest[1] == u'X')) {
    why = ParseHex(rest.substr(2), bits);
  } else {
    why = ParseDecimal(text, rest, negative, bits);
  }
  if (why.Reason != ConvertReason::Converted) return {fallback, why};
  // Negation wraps in 32 bits: -$80000000 stays -2147483648.
  if (negative) bits = 0u - bits;
  return {static_cast<int32_t>(bits), {}};
}

Conversion<bool> BooleanRule(std::u16string_view text, bool fallback) {
  const Conversion<int32_t> integer = IntegerRule(text, fallback ? 1 : 0);
  return {integer.Value != 0, integer.Why};
}

Conversion<double> FloatRule(std::u16string_view text, double fallback, char16_t decimalSeparator) {
  // Up to 15 digits are an integer below 2^53, which a double holds exactly.
  if (const int64_t plain = PlainDigits<15>(text); plain >= 0) return {static_cast<double>(plain), {}};
  if (text.empty()) return {fallback, Because(ConvertReason::Empty)};
  const FloatForm form = ScanFloat(text, decimalSeparator);
  // Nothing after the blanks and the sign.
  if (form.Begin == form.End) return {fallback, Because(ConvertReason::NoDigits)};
  if (form.Stop != form.End) {
    for (char16_t other : {u'.', u','})
      if (other != decimalSeparator && ScanFloat(text, other).Whole())
        return {fallback, Because(ConvertReason::OtherSeparator)};
    return {fallback, Because(ConvertReason::NotADigit, text[form.Stop])};
  }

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
  if (form.Negative) ascii[out++] = '-';
  for (size_t k = form.Begin; k < form.IntegerEnd; ++k) ascii[out++] = static_cast<char>(text[k]);
  if (form.IntegerEnd == form.Begin) ascii[out++] = '0';

  // Decimal position of the first significant mantissa digit, counted from
  // the units place (units = 0, tenths = -1); used to tell overflow from
  // underflow when from_chars reports a value out of range.
  long long firstSignificant = 0;
  bool anySignificant = false;
  for (size_t k = form.Begin; k < form.IntegerEnd; ++k) {
    if (text[k] != u'0') {
      firstSignificant = static_cast<long long>(form.IntegerEnd - k) - 1;
      anySignificant = true;
      break;
    }
  }
  if (form.Separator) {
    if (form.FractionEnd > form.FractionBegin) ascii[out++] = '.';
    for (size_t k = form.FractionBegin; k < form.FractionEnd; ++k) {
      if (!anySignificant && text[k] != u'0') {
        firstSignificant = -static_cast<long long>(k - form.FractionBegin) - 1;
        anySignificant = true;
      }
      ascii[out++] = static_cast<char>(text[k]);
    }
  }
  long long exponent = 0;
  if (form.ExponentEnd > form.ExponentBegin) {
    ascii[out++] = 'e';
    if (form.ExponentNegative) ascii[out++] = '-';
    for (size_t k = form.ExponentBegin; k < form.ExponentEnd; ++k) {
      if (exponent < 100000000) exponent = exponent * 10 + (text[k] - u'0');
      ascii[out++] = static_cast<char>(text[k]);
    }
    if (form.ExponentNegative) exponent = -exponent;
  }

  double value = 0;
  const auto [ptr, ec] = std::from_chars(ascii, ascii + out, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Beyond the range of a double does not convert; below it reads as zero.
    if (anySignificant && firstSignificant + exponent >= 0) return {fallback, Because(ConvertReason::OutOfRange)};
    return {form.Negative ? -0.0 : 0.0, {}};
  }
  // The text above always has the form from_chars reads.
  if (ec != std::errc() || ptr != ascii + out) return {fallback, Because(ConvertReason::NoDigits)};
  return {value, {}};
}
