/*
 * Converts between UTF-8 and UTF-16 with the decoder and encoder from settings/Utf16.h. Each
 * buffer is sized for the worst case and then cut to what the coder wrote. Utf16FromPathBytes
 * decodes one sequence at a time, so a byte outside any sequence keeps its value as a lone
 * surrogate.
 */
#include "host/common/Utf16Text.h"

void AppendUtf8AsUtf16(std::string_view in, std::u16string& out) {
  const size_t start = out.size();
  // At most one UTF-16 unit per UTF-8 byte; the second resize trims to the count decoded.
  out.resize(start + in.size());
  out.resize(start + DecodeUtf8AsUtf16(in, out.data() + start));
}

std::u16string Utf8ToUtf16(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  AppendUtf8AsUtf16(in, out);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
  // Three bytes per unit covers the worst case, since a surrogate pair (two units) needs four
  // bytes.
  std::string out(3 * in.size(), '\0');
  out.resize(static_cast<size_t>(EncodeUtf16AsUtf8(in, out.data(), false) - out.data()));
  return out;
}

std::u16string Utf16FromPathBytes(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::u16string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t len = Utf8SequenceLength(s, bytes.size(), i);
    if (len == 0) {
      // For example, byte 0xFF becomes U+DCFF.
      out.push_back(static_cast<char16_t>(0xDC00 + s[i]));
      ++i;
      continue;
    }
    AppendUtf8AsUtf16(bytes.substr(i, len), out);
    i += len;
  }
  return out;
}

