/*
 * Turns settings into the text of a settings file. SettingText formats one field by its kind
 * through VisitField. SettingsFileText writes the "Setup" header and a key=value line for each
 * key, with CRLF endings, and switches to UTF-16LE with a byte-order mark when any byte is beyond
 * ASCII.
 */
#include "host/setup/SettingsFile.h"

#include <algorithm>
#include <charconv>

#include "settings/SettingKeys.h"
#include "host/common/Utf16Text.h"

namespace {

std::string DoubleText(double value, char16_t separator) {
  char text[32];
  // std::to_chars with no format gives the shortest text that reads back to the same double,
  // always with '.', so 12.5 gives "12.5".
  const auto result = std::to_chars(text, text + sizeof text, value);
  std::string out;
  for (const char* p = text; p != result.ptr; ++p) {
    // Each full stop becomes the separator in UTF-8, so 12.5 with ',' is "12,5", and a separator
    // beyond ASCII takes several bytes.
    if (*p == '.') {
      out += Utf16ToUtf8(std::u16string(1, separator));
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

std::string SettingText(const SettingKey& key, const RingSettings& s, char16_t separator) {
  struct Text {
    char16_t Separator;
    std::string operator()(int32_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return DoubleText(v, Separator); }
    std::string operator()(bool v) const { return v ? "1" : "0"; }
  };
  return VisitField(key, s, Text{separator});
}

std::string SettingsFileText(const RingSettings& s, char16_t separator) {
  std::string text = "[";
  text += Utf16ToUtf8(SettingsSection);
  text += "]\r\n";
  for (const SettingKey& key : SettingKeys) {
    text += Utf16ToUtf8(key.Key);
    text += '=';
    text += SettingText(key, s, separator);
    text += "\r\n";
  }
  // A separator beyond ASCII needs a file every platform reads alike: the
  // Windows API reads a file without byte-order mark in the ANSI code page.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return text;
  // Each UTF-16 unit is written low byte first after FF FE, so U+00E9 becomes E9 00.
  std::string utf16 = "\xFF\xFE";
  for (char16_t unit : Utf8ToUtf16(text)) {
    utf16 += static_cast<char>(unit & 0xFF);
    utf16 += static_cast<char>(unit >> 8);
  }
  return utf16;
}
