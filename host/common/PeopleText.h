// How the host writes for people, on a terminal or in a message: numbers
// short and plain, and names and keys with anything that could move the
// cursor, end the line or turn the text around shown as an escape.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "settings/Utf16.h"

// Warnings of one kind after which the rest are only counted ("and N more").
constexpr size_t MaxRepeatedWarnings = 20;

// A number as people read it: nine significant digits at most ("40",
// "0.25", "3.40282347e+38").
inline std::string NumberText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// The length of the well-formed UTF-8 sequence at the start of text (as the
// module's decoder takes it), and its code point; 0 when the first byte
// begins none.
inline size_t Utf8Sequence(std::string_view text, unsigned& code) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t length = Utf8SequenceLength(s, text.size(), 0);
  if (length == 0) return 0;
  code = length == 1 ? s[0] : s[0] & (0x7f >> length);
  for (size_t k = 1; k < length; ++k) code = code << 6 | (s[k] & 0x3f);
  return length;
}

// text with the C0 and C1 controls, DEL and the Unicode direction controls
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) written as
// escapes ("\n", "\x1b", "\u202e"); a byte of no UTF-8 sequence that an
// 8-bit terminal takes as a C1 control (0x80 to 0x9f) as "\x9b"; every other
// byte, UTF-8 or not, as it is.
inline std::string Printable(std::string_view text) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    unsigned code = 0;
    const size_t length = Utf8Sequence(text.substr(k), code);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f || (length == 0 && c >= 0x80 && c <= 0x9f)) {
      out += "\\x";
      out += Hex[c >> 4];
      out += Hex[c & 15];
    } else if (length > 1 && ((code >= 0x80 && code <= 0x9f) || code == 0x61c || code == 0x200e || code == 0x200f ||
                              (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069))) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += Hex[(code >> shift) & 15];
    } else {
      out.append(text.substr(k, length == 0 ? 1 : length));
    }
    k += length == 0 ? 1 : length;
  }
  return out;
}
