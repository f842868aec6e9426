/*
 * Writes the settings as INI-style text with CRLF line ends, using the given decimal separator in
 * R1 and R2. When any byte falls outside ASCII, it re-encodes the whole text as UTF-16
 * little-endian with a byte-order mark.
 */
#include "host/SettingsFile.h"

#include <algorithm>
#include <charconv>

#include "settings/Utf16.h"

namespace {

std::string DoubleText(double value, char16_t separator) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  std::string out;
  for (const char* p = text; p != result.ptr; ++p) {
    if (*p == '.') {
      // A separator beyond ASCII becomes several UTF-8 bytes here, which later selects the UTF-16
      // form.
      out += Utf16ToUtf8(std::u16string(1, separator));
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

std::string SettingsFileText(const RingSettings& s, char16_t separator) {
  std::string text = "[Setup]\r\n";
  text += "Type=" + std::to_string(s.Type) + "\r\n";
  text += "Aspect rate=" + std::to_string(s.AspectRate) + "\r\n";
  text += "Count=" + std::to_string(s.Count) + "\r\n";
  text += "R1=" + DoubleText(s.R1, separator) + "\r\n";
  text += "R2=" + DoubleText(s.R2, separator) + "\r\n";
  text += "Columns=" + std::to_string(s.Columns) + "\r\n";
  text += "Twsit=" + std::to_string(s.Twist) + "\r\n";
  text += "Crystallized=" + std::string(s.Crystallized ? "1" : "0") + "\r\n";
  // A separator beyond ASCII needs a file every platform reads alike: the
  // Windows API reads a file without byte-order mark in the ANSI code page.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return text;
  // FF FE marks UTF-16 little-endian, so each unit follows low byte first.
  std::string utf16 = "\xFF\xFE";
  for (char16_t unit : Utf8ToUtf16(text)) {
    utf16 += static_cast<char>(unit & 0xFF);
    utf16 += static_cast<char>(unit >> 8);
  }
  return utf16;
}
