// How the host writes for people, on a terminal or in a message: numbers
// short and plain, and names and keys with anything that could move the
// cursor, end the line or turn the text around shown as an escape.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Warnings of one kind after which the rest are only counted ("and N more").
constexpr size_t MaxRepeatedWarnings = 20;

// A number as people read it: nine significant digits at most ("40",
// "0.25", "3.40282347e+38").
inline std::string NumberText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// text with the C0 and C1 controls, DEL and the Unicode direction controls
// (U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) written as escapes
// ("\n", "\x1b", "\u202e"); every other byte, UTF-8 or not, as it is.
inline std::string Printable(std::string_view text) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += Hex[c >> 4];
      out += Hex[c & 15];
    } else if (c == 0xc2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[k + 1]) <= 0x9f) {
      const unsigned char c1 = static_cast<unsigned char>(text[++k]);
      out += "\\u00";
      out += Hex[c1 >> 4];
      out += Hex[c1 & 15];
    } else if (c == 0xe2 && k + 2 < text.size()) {
      const unsigned char b1 = static_cast<unsigned char>(text[k + 1]), b2 = static_cast<unsigned char>(text[k + 2]);
      const unsigned code = 0x2000u | ((b1 & 0x3fu) << 6) | (b2 & 0x3fu);
      const bool continuation = (b1 & 0xc0) == 0x80 && (b2 & 0xc0) == 0x80;
      if (continuation && (code == 0x200e || code == 0x200f || (code >= 0x202a && code <= 0x202e) ||
                           (code >= 0x2066 && code <= 0x2069))) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += Hex[(code >> shift) & 15];
        k += 2;
      } else {
        out += static_cast<char>(c);
      }
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
