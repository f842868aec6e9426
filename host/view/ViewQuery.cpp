#include "host/view/ViewQuery.h"

#include <charconv>
#include <cmath>
#include <set>
#include <system_error>

#include "host/setup/SettingsCheck.h"
#include "host/setup/SettingsFile.h"
#include "settings/SettingKeys.h"
#include "settings/Utf16.h"

namespace {

// A number is never longer than this.
constexpr size_t MaxValueLength = 64;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a blank, "%XX" the byte XX. False for a malformed
// escape.
bool Decode(std::string_view text, std::string& out) {
  out.clear();
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '+') {
      out += ' ';
    } else if (text[k] == '%') {
      const int hi = k + 2 < text.size() ? HexDigit(text[k + 1]) : -1;
      const int lo = hi >= 0 ? HexDigit(text[k + 2]) : -1;
      if (lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      k += 2;
    } else {
      out += text[k];
    }
  }
  return true;
}

// Printable ASCII as it is, anything else escaped, for messages.
std::string Shown(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "%";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether text is a decimal number with this separator: sign, digits,
// fraction, exponent.
bool HasNumberForm(std::string_view text, char separator) {
  size_t p = 0;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  const size_t digits = p;
  while (p < text.size() && IsDigit(text[p])) ++p;
  bool any = p > digits;
  if (p < text.size() && text[p] == separator) {
    const size_t fraction = ++p;
    while (p < text.size() && IsDigit(text[p])) ++p;
    any = any || p > fraction;
  }
  if (any && p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    const size_t exponent = p;
    while (p < text.size() && IsDigit(text[p])) ++p;
    if (p == exponent) return false;
  }
  return any && p == text.size();
}

// Reads a whole number in the signed 32-bit range into the key's field, or
// says why the text is none.
std::string ReadInteger(const SettingKey& key, const std::string& text, RingSettings& settings) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;  // from_chars takes a minus only
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(first, last, v);
  if (first != last && !(*first == '-' && first != text.data()) && end == last) {
    if (ec == std::errc::result_out_of_range) return "out of range: whole numbers run from -2147483648 to 2147483647";
    if (ec == std::errc()) {
      if (key.Rule == SettingRule::Integer) settings.*(key.Integer) = v;
      if (key.Rule == SettingRule::Boolean) settings.*(key.Boolean) = v != 0;
      return "";
    }
  }
  return HasNumberForm(text, '.') || HasNumberForm(text, ',') ? "not a whole number" : "not a number";
}

// Reads a finite decimal number with a full stop into value, or says why the
// text is none.
std::string ReadDouble(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  double v = 0;
  if (HasNumberForm(std::string_view(first, static_cast<size_t>(last - first)), '.') &&
      !(*first == '-' && first != text.data())) {
    const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec == std::errc() && end == last && std::isfinite(v)) {
      value = v;
      return "";
    }
    return "out of range of a double";
  }
  if (HasNumberForm(text, ',')) {
    std::string pointed = text;
    pointed[pointed.find(',')] = '.';
    return "not a number in an address, where decimals take a full stop: " + pointed;
  }
  return "not a number";
}
// "Type, Aspect rate, ... and Crystallized".
std::string KeyNames() {
  std::string names;
  for (size_t k = 0; k < std::size(SettingKeys); ++k)
    names += (k == 0 ? "" : k + 1 == std::size(SettingKeys) ? " and " : ", ") + Utf16ToUtf8(SettingKeys[k].Key);
  return names;
}

// A key that is none of the eight, with the one meant when it is near.
std::string UnknownKey(const std::string& name) {
  if (name.empty()) return "a value without a key is not read";
  const SettingKey* near = NearestKey(Utf8ToUtf16(name));
  if (near != nullptr) return Shown(name) + " is not a key; did you mean " + Utf16ToUtf8(near->Key) + "?";
  return Shown(name) + " is not a key (the keys are " + KeyNames() + ")";
}

}  // namespace

std::vector<std::string> ApplyQueryLeniently(std::string_view query, RingSettings& settings) {
  if (query.size() > MaxQueryLength)
    return {"the query is " + std::to_string(query.size()) + " characters long; settings take at most " +
            std::to_string(MaxQueryLength)};
  std::vector<std::string> problems;
  std::set<std::string> seen;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;
    const size_t equals = pair.find('=');
    std::string name, value;
    if (!Decode(pair.substr(0, equals), name) ||
        (equals != std::string_view::npos && !Decode(pair.substr(equals + 1), value))) {
      problems.push_back("'" + Shown(pair) + "' is not read: a malformed percent escape");
      continue;
    }
    const SettingKey* key = nullptr;
    for (const SettingKey& k : SettingKeys)
      if (name == Utf16ToUtf8(k.Key)) key = &k;
    if (key == nullptr) {
      problems.push_back(UnknownKey(name));
      continue;
    }
    if (equals == std::string_view::npos) {
      problems.push_back(name + " has no value");
      continue;
    }
    if (!seen.insert(name).second) {
      problems.push_back(name + " is given twice; the first is used");
      continue;
    }
    if (value.size() > MaxValueLength) {
      problems.push_back(name + " is not read: its value is " + std::to_string(value.size()) + " characters long");
      continue;
    }
    if (value.empty()) {
      problems.push_back(name + " is empty");
      continue;
    }
    const std::string why = key->Rule == SettingRule::FloatingPoint ? ReadDouble(value, settings.*(key->FloatingPoint))
                                                                    : ReadInteger(*key, value, settings);
    if (!why.empty()) problems.push_back(name + " '" + Shown(value) + "' is " + why);
  }
  return problems;
}

bool ApplyQuery(std::string_view query, RingSettings& settings, std::string& error) {
  RingSettings result = settings;
  const std::vector<std::string> problems = ApplyQueryLeniently(query, result);
  if (!problems.empty()) {
    error = problems.front();
    return false;
  }
  settings = result;
  return true;
}

std::string QueryOf(const RingSettings& s) {
  std::string query;
  for (const SettingKey& key : SettingKeys) {
    if (!query.empty()) query += '&';
    for (char c : Utf16ToUtf8(key.Key)) query += c == ' ' ? std::string("%20") : std::string(1, c);
    query += '=';
    // As a settings file writes it with a full stop, its "+" escaped (a "+"
    // in a query is a blank).
    for (char c : SettingText(key, s, u'.')) query += c == '+' ? std::string("%2B") : std::string(1, c);
  }
  return query;
}
