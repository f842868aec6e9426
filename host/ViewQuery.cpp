/*
 * Reads and writes ring settings as URL query strings. ApplyQuery splits the query on '&',
 * form-decodes each name and value, finds the name in Keys and parses the value by its kind,
 * writing through a member pointer into a copy. The copy replaces settings only when every pair
 * succeeds, so any error leaves them unchanged. QueryOf writes the eight keys under the same
 * names, escaping the blank and any '+' so that decoding gives the text back.
 */
#include "host/ViewQuery.h"

#include <charconv>
#include <cmath>
#include <set>
#include <system_error>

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
      // Two characters must follow the '%': for "%4" at the end, k + 2 is not below the size, so
      // hi is -1. lo reads text[k + 2] only once hi is valid, and a bad digit in either place
      // leaves lo negative.
      const int hi = k + 2 < text.size() ? HexDigit(text[k + 1]) : -1;
      const int lo = hi >= 0 ? HexDigit(text[k + 2]) : -1;
      if (lo < 0) {
        error = "malformed percent escape in the query";
        return false;
      }
      // Any byte can result, including 0 or bytes beyond ASCII; Shown escapes them again for
      // messages.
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
  // A '-' right after a skipped '+' is refused, so "+-5" fails while "-5" and "+5" parse.
  if (first != last && *first == '+') ++first;  // from_chars takes a minus only
  if (first == last || (*first == '-' && first != text.data())) return false;
  const auto [end, ec] = std::from_chars(first, last, value);
  // A value out of range fails with result_out_of_range, and trailing text fails the end check, so
  // "2147483648" and "12x" both return false.
  return ec == std::errc() && end == last;
}

bool ParseDouble(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  if (first == last || (*first == '-' && first != text.data())) return false;
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // general takes fixed and exponent forms but not hex; "inf" and "nan" parse, but the isfinite
  // check refuses them.
  return ec == std::errc() && end == last && std::isfinite(value);
}

enum class Kind { Integer, Double, Boolean };

struct Key {
  const char* Name;
  Kind Type;
  // Integer and Double keys set exactly one member pointer; the Boolean key sets neither and is
  // written to Crystallized directly in ApplyQuery.
  int32_t RingSettings::*Integer;
  double RingSettings::*Double;
};

// Lookup compares the decoded name exactly, so a query must spell "Aspect rate" with its blank, as
// "Aspect+rate" or "Aspect%20rate".
const Key Keys[] = {
    {"Type", Kind::Integer, &RingSettings::Type, nullptr},
    {"Aspect rate", Kind::Integer, &RingSettings::AspectRate, nullptr},
    {"Count", Kind::Integer, &RingSettings::Count, nullptr},
    {"R1", Kind::Double, nullptr, &RingSettings::R1},
    {"R2", Kind::Double, nullptr, &RingSettings::R2},
    {"Columns", Kind::Integer, &RingSettings::Columns, nullptr},
    {"Twsit", Kind::Integer, &RingSettings::Twist, nullptr},
    {"Crystallized", Kind::Boolean, nullptr, nullptr},
};

// The shortest text that reads back to v, its "+" escaped (a "+" in a query
// is a blank).
std::string DoubleText(double v) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, v);
  std::string out;
  for (const char* p = text; p != result.ptr; ++p) out += *p == '+' ? std::string("%2B") : std::string(1, *p);
  return out;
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
  // <= lets a query ending in '&', or an empty query, reach a final empty pair, which is skipped;
  // start then passes the size and the loop stops.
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
    const Key* key = nullptr;
    for (const Key& k : Keys)
      if (name == k.Name) key = &k;
    if (key == nullptr) {
      error = "unknown setting '" + Shown(name) +
              "' (the keys are Type, Aspect rate, Count, R1, R2, Columns, Twsit and Crystallized)";
      return false;
    }
    // Each key may appear once: "R1=1&R1=2" fails rather than keeping either value.
    if (!seen.insert(name).second) {
      error = "setting '" + name + "' is given twice";
      return false;
    }
    // The limit applies to the decoded value, after escapes have shrunk it.
    if (value.size() > MaxValueLength) {
      error = "the value of '" + name + "' is " + std::to_string(value.size()) + " characters long";
      return false;
    }
    bool ok = false;
    if (key->Type == Kind::Double) {
      ok = ParseDouble(value, result.*(key->Double));
      if (!ok) error = "'" + name + "' must be a finite decimal number, not '" + Shown(value) + "'";
    } else {
      int32_t v = 0;
      ok = ParseInteger(value, v);
      if (!ok) error = "'" + name + "' must be a whole number from -2147483648 to 2147483647, not '" + Shown(value) + "'";
      if (ok && key->Type == Kind::Integer) result.*(key->Integer) = v;
      // Crystallized accepts any whole number, with nonzero meaning true.
      if (ok && key->Type == Kind::Boolean) result.Crystallized = v != 0;
    }
    if (!ok) return false;
  }
  settings = result;
  return true;
}

std::string QueryOf(const RingSettings& s) {
  return "Type=" + std::to_string(s.Type) + "&Aspect%20rate=" + std::to_string(s.AspectRate) +
         "&Count=" + std::to_string(s.Count) + "&R1=" + DoubleText(s.R1) + "&R2=" + DoubleText(s.R2) +
         "&Columns=" + std::to_string(s.Columns) + "&Twsit=" + std::to_string(s.Twist) +
         "&Crystallized=" + (s.Crystallized ? "1" : "0");
}
