// Fuzzes the settings reader and the conversion rules. The input is either
// a whole settings file (first byte even) or the text of one setting (first
// byte odd). Every lookup of the streaming reader, and every result of the
// three rules, is compared with a second, deliberately plain implementation
// written here (the reader holds the whole file, decoded, and searches it
// line by line): any disagreement is a finding.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/ScratchFile.h"
#include "settings/ConvertRules.h"
#include "settings/SettingKeys.h"
#include "settings/ProfileParser.h"
#include "settings/ProfileReader.h"
#include "host/common/Utf16Text.h"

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

bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\x1A'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

std::u16string_view UpToNul(std::u16string_view s) { return s.substr(0, s.find(u'\0')); }

bool SameName(std::u16string_view a, std::u16string_view b) {
  auto fold = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; };
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (fold(a[k]) != fold(b[k])) return false;
  return true;
}

std::u16string Decode(std::string_view bytes) {
  std::u16string text;
  auto utf16 = [&](std::string_view b, bool big) {
    size_t k = 0;
    for (; k + 1 < b.size(); k += 2) {
      const auto b0 = static_cast<unsigned char>(b[k]), b1 = static_cast<unsigned char>(b[k + 1]);
      text.push_back(static_cast<char16_t>(big ? (b0 << 8) | b1 : (b1 << 8) | b0));
    }
    if (k < b.size()) text.push_back(static_cast<unsigned char>(b[k]));
  };
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    utf16(bytes.substr(2), false);
  } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    utf16(bytes.substr(2), true);
  } else {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    AppendUtf8AsUtf16(bytes, text);
  }
  return text;
}

// One lookup in the whole decoded text.
std::u16string ReadText(const std::u16string& text, std::u16string_view section, std::u16string_view key) {
  section = UpToNul(section), key = UpToNul(key);
  bool inSection = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
    const std::u16string_view line = Trim(std::u16string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == u';') continue;
    const size_t close = line.front() == u'[' ? line.rfind(u']') : std::u16string_view::npos;
    if (close != std::u16string_view::npos) {
      if (inSection) break;
      inSection = SameName(UpToNul(Trim(line.substr(1, close - 1))), section);
      continue;
    }
    if (!inSection) continue;
    const size_t eq = line.find(u'=');
    const std::u16string_view name = UpToNul(eq == std::u16string_view::npos ? line : Trim(line.substr(0, eq)));
    if (!SameName(name, key)) continue;
    if (eq == std::u16string_view::npos) return {};
    std::u16string_view value = UpToNul(Trim(line.substr(eq + 1)));
    constexpr size_t limit = 2047;
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
      const std::u16string_view afterQuote = value.substr(1);
      if (afterQuote.size() > limit + 1) return std::u16string(afterQuote.substr(0, limit));
      const std::u16string_view kept = afterQuote.substr(0, limit);
      return std::u16string(kept.substr(0, kept.size() - 1));
    }
    return std::u16string(value.substr(0, limit));
  }
  return {};
}


}  // namespace plain

namespace {

// Every entry the parser reports, one line of text each.
struct Transcript : ProfileVisitor {
  bool Entry(const ProfileEntry& e) override {
    Text += e.IsSection ? u"[" : u"";
    Text.append(e.Name);
    Text += e.NameCut ? u"~" : u"";
    Text += u"=";
    Text.append(e.Value);
    Text += u"\n";
    return true;
  }
  std::u16string Text;
};

void Check(std::u16string_view view) {
  const std::u16string text(view);
  for (int32_t fallback : {0, 7, -1}) {
    const int32_t a = IntegerRule(view, fallback).Value, b = plain::Integer(text, fallback);
    if (a != b) {
      std::fprintf(stderr, "integer rule: %d against %d\n", a, b);
      std::abort();
    }
  }
  for (bool fallback : {false, true})
    if (BooleanRule(view, fallback).Value != plain::Boolean(text, fallback)) std::abort();
  // A reason is given exactly when the value is the fallback, whatever that is.
  const Conversion<int32_t> zero = IntegerRule(view, 0), one = IntegerRule(view, 1);
  if (zero.Why.Reason != one.Why.Reason || (zero.Why.Reason == ConvertReason::Converted) != (zero.Value == one.Value))
    std::abort();
  for (char16_t separator : {u'.', u','}) {
    const Conversion<double> converted = FloatRule(view, 20.0, separator);
    const double a = converted.Value, b = plain::Float(text, 20.0, separator);
    if ((converted.Why.Reason == ConvertReason::Converted) != (FloatRule(view, -1.0, separator).Value == a))
      std::abort();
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
  static const std::string path = ScratchFile("velorn-fuzz-reader");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::u16string text = plain::Decode(file);
  // Every key in one read, and each against a lookup of its own.
  struct Collect : ProfileKeyVisitor {
    void Value(size_t index, std::u16string_view text) override {
      Values.at(index) = text;
      ++Calls.at(index);
    }
    std::vector<std::u16string> Values;
    std::vector<int> Calls;
  };
  const auto read = [&](std::u16string_view section, const std::vector<std::u16string_view>& keys) {
    Collect collect;
    collect.Values.resize(keys.size());
    collect.Calls.resize(keys.size());
    ReadProfileKeys(Utf8ToUtf16(path), section, keys, collect);
    for (size_t k = 0; k < keys.size(); ++k) {
      if (collect.Calls[k] != 1 || collect.Values[k] != plain::ReadText(text, section, keys[k])) {
        std::fprintf(stderr, "reader: the value of a key differs from the plain reader's\n");
        std::abort();
      }
    }
    return collect.Values;
  };
  std::vector<std::u16string_view> names;
  for (const SettingKey& key : SettingKeys) names.push_back(key.Key);
  for (const std::u16string& value : read(SettingsSection, names)) Check(value);
  // Another section, and names the fuzzer may have written.
  read(u"Other", {u"A", u"#Type", u"", u"a"});
  // The parser fed in pieces of any size reports what it reports for the
  // whole: lines that run over a piece's end are read unit by unit, lines
  // inside one piece at once, and small and large pieces mix the two.
  Transcript whole, pieces;
  ParseProfile(file, whole);
  ProfileParser parser(pieces);
  constexpr size_t steps[] = {1, 2, 3, 5, 7, 16, 61, 1021};
  const size_t step = steps[data[0] / 2 % 8];
  for (size_t k = 0; k < file.size(); k += step) parser.Feed(file.substr(k, step));
  parser.Finish();
  if (whole.Text != pieces.Text) {
    std::fprintf(stderr, "parser: pieces of %zu bytes differ from the whole\n", step);
    std::abort();
  }
  return 0;
}
