// Fuzzes the settings reader and the conversion rules. The input is either
// a whole settings file (first byte even) or the text of one setting (first
// byte odd). Every result of the three rules is compared with a second,
// deliberately plain implementation of them written here: any disagreement
// is a finding.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "settings/ConvertRules.h"
#include "settings/ProfileReader.h"
#include "settings/Utf16.h"

namespace plain {

bool Digit(char16_t c) { return c >= '0' && c <= '9'; }

// The integer rule, spelled out with 64-bit arithmetic.
int32_t Integer(const std::u16string& t, int32_t fallback) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') i++;
  int sign = 1;
  if (i < t.size() && t[i] == '-') sign = -1, i++;
  else if (i < t.size() && t[i] == '+') i++;
  bool hex = false;
  if (i < t.size() && (t[i] == '$' || t[i] == 'x' || t[i] == 'X')) hex = true, i++;
  else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) hex = true, i += 2;
  if (i == t.size()) return fallback;
  int64_t v = 0;
  int significant = 0;
  for (; i < t.size(); i++) {
    int d;
    char16_t c = t[i];
    if (Digit(c)) d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return fallback;
    if (hex) {
      if (significant > 0 || d > 0) significant++;
      if (significant > 8) return fallback;
      v = v * 16 + d;
    } else {
      v = v * 10 + d;
      if (v > 2147483648LL) return fallback;
    }
  }
  if (hex) {
    int64_t s = v >= 2147483648LL ? v - 4294967296LL : v;  // the 32-bit pattern, signed
    s = s * sign;
    if (s == 2147483648LL) s = -2147483648LL;                // -(-2^31) wraps
    return static_cast<int32_t>(s);
  }
  v = v * sign;
  if (v > 2147483647LL || v < -2147483648LL) return fallback;
  return static_cast<int32_t>(v);
}

// The floating-point rule: the syntax checked character by character, the
// value from strtod in the C locale.
double Float(const std::u16string& t, double fallback, char16_t separator) {
  if (t.empty()) return fallback;
  size_t i = 0, end = t.size();
  while (i < end && t[i] == ' ') i++;
  while (end > i && t[end - 1] == ' ') end--;
  std::string ascii;
  if (i < end && (t[i] == '+' || t[i] == '-')) ascii += static_cast<char>(t[i++]);
  if (i == end) return fallback;
  std::string mantissa = "0";
  while (i < end && Digit(t[i])) mantissa += static_cast<char>(t[i++]);
  if (i < end && t[i] == separator) {
    mantissa += '.';
    i++;
    while (i < end && Digit(t[i])) mantissa += static_cast<char>(t[i++]);
  }
  std::string exponent;
  if (i < end && (t[i] == 'e' || t[i] == 'E')) {
    exponent = "e";
    i++;
    if (i < end && (t[i] == '+' || t[i] == '-')) exponent += static_cast<char>(t[i++]);
    size_t digits = 0;
    while (i < end && Digit(t[i])) exponent += static_cast<char>(t[i++]), digits++;
    if (digits == 0) exponent.clear();
  }
  if (i != end) return fallback;
  ascii += mantissa + exponent;
  errno = 0;
  const double v = std::strtod(ascii.c_str(), nullptr);
  if (std::isinf(v)) return fallback;
  return v;
}

bool Boolean(const std::u16string& t, bool fallback) { return Integer(t, fallback ? 1 : 0) != 0; }

}  // namespace plain

namespace {

void Check(std::u16string_view view) {
  const std::u16string text(view);
  for (int32_t fallback : {0, 7, -1}) {
    const int32_t a = IntegerRule(view, fallback), b = plain::Integer(text, fallback);
    if (a != b) {
      std::fprintf(stderr, "integer rule: %d against %d\n", a, b);
      std::abort();
    }
  }
  for (bool fallback : {false, true})
    if (BooleanRule(view, fallback) != plain::Boolean(text, fallback)) std::abort();
  for (char16_t separator : {u'.', u','}) {
    const double a = FloatRule(view, 20.0, separator), b = plain::Float(text, 20.0, separator);
    if (std::memcmp(&a, &b, sizeof a) != 0 && !(std::isnan(a) && std::isnan(b))) {
      std::fprintf(stderr, "floating-point rule: %a against %a\n", a, b);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    // The text of one setting, as UTF-16 units.
    std::u16string text;
    for (size_t k = 1; k + 1 < size; k += 2) text.push_back(static_cast<char16_t>(data[k] | (data[k + 1] << 8)));
    Check(text);
    return 0;
  }
  static const std::string path = "/tmp/velorn-fuzz-reader-" + std::to_string(getpid()) + ".ini";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  ProfileReader reader(Utf8ToUtf16(path));
  for (const char16_t* key : {u"Type", u"Aspect rate", u"Count", u"R1", u"R2", u"Columns", u"Twsit", u"Crystallized"}) {
    const std::u16string_view value = reader.ReadText(u"Setup", key);
    if (value.size() > ProfileReader::MaxValueUnits) std::abort();
    Check(value);
  }
  return 0;
}
