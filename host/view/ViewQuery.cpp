#include "host/view/ViewQuery.h"

#include <charconv>
#include <cmath>
#include <set>
#include <system_error>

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

// Form decoding: "+" is a blank, "%XX" the byte XX.
bool Decode(std::string_view text, std::string& out, std::string& error) {
  out.clear();
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '+') {
      out += ' ';
    } else if (text[k] == '%') {
      const int hi = k + 2 < text.size() ? HexDigit(text[k + 1]) : -1;
      const int lo = hi >= 0 ? HexDigit(text[k + 2]) : -1;
      if (lo < 0) {
        error = "malformed percent escape in the query";
        return false;
      }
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

bool ParseInteger(const std::string& text, int32_t& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;  // from_chars takes a minus only
  if (first == last || (*first == '-' && first != text.data())) return false;
  const auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && end == last;
}

bool ParseDouble(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  if (first == last || (*first == '-' && first != text.data())) return false;
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  return ec == std::errc() && end == last && std::isfinite(value);
}

// The shortest text that reads back to v, its "+" escaped (a "+" in a query
// is a blank).
std::string DoubleText(double v) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, v);
  std::string out;
  for (const char* p = text; p != result.ptr; ++p) out += *p == '+' ? std::string("%2B") : std::string(1, *p);
  return out;
}

// "Type, Aspect rate, ... and Crystallized".
std::string KeyNames() {
  std::string names;
  for (size_t k = 0; k < std::size(SettingKeys); ++k)
    names += (k == 0 ? "" : k + 1 == std::size(SettingKeys) ? " and " : ", ") + Utf16ToUtf8(SettingKeys[k].Key);
  return names;
}

}  // namespace

bool ApplyQuery(std::string_view query, RingSettings& settings, std::string& error) {
  if (query.size() > MaxQueryLength) {
    error = "the query is " + std::to_string(query.size()) + " characters long; settings take at most " +
            std::to_string(MaxQueryLength);
    return false;
  }
  RingSettings result = settings;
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
    if (!Decode(pair.substr(0, equals), name, error)) return false;
    if (equals == std::string_view::npos) {
      error = "setting '" + Shown(name) + "' has no value";
      return false;
    }
    if (!Decode(pair.substr(equals + 1), value, error)) return false;
    const SettingKey* key = nullptr;
    for (const SettingKey& k : SettingKeys)
      if (name == Utf16ToUtf8(k.Key)) key = &k;
    if (key == nullptr) {
      error = "unknown setting '" + Shown(name) + "' (the keys are " + KeyNames() + ")";
      return false;
    }
    if (!seen.insert(name).second) {
      error = "setting '" + name + "' is given twice";
      return false;
    }
    if (value.size() > MaxValueLength) {
      error = "the value of '" + name + "' is " + std::to_string(value.size()) + " characters long";
      return false;
    }
    bool ok = false;
    if (key->Rule == SettingRule::FloatingPoint) {
      ok = ParseDouble(value, result.*(key->FloatingPoint));
      if (!ok) error = "'" + name + "' must be a finite decimal number, not '" + Shown(value) + "'";
    } else {
      int32_t v = 0;
      ok = ParseInteger(value, v);
      if (!ok) error = "'" + name + "' must be a whole number from -2147483648 to 2147483647, not '" + Shown(value) + "'";
      if (ok && key->Rule == SettingRule::Integer) result.*(key->Integer) = v;
      if (ok && key->Rule == SettingRule::Boolean) result.*(key->Boolean) = v != 0;
    }
    if (!ok) return false;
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
    switch (key.Rule) {
      case SettingRule::Integer: query += std::to_string(s.*key.Integer); break;
      case SettingRule::FloatingPoint: query += DoubleText(s.*key.FloatingPoint); break;
      case SettingRule::Boolean: query += s.*key.Boolean ? "1" : "0"; break;
    }
  }
  return query;
}
