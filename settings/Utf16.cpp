/*
 * Converts text between UTF-8 bytes and UTF-16 units. LeadOf classifies a lead byte by its
 * sequence length and the range its second byte may take, and both DecodeUtf8AsUtf16 and
 * Utf8SequenceLength use it, so they accept the same sequences. EncodeUtf16AsUtf8 goes the other
 * way and, when asked, turns lone units U+DC80 to U+DCFF into single bytes, which
 * PathBytesFromUtf16 always asks for.
 */
#include "settings/Utf16.h"

#include <cstdint>
#include <cstring>

namespace {

// What a lead byte b0 (0x80 or above) starts: the sequence's length (0 for a
// byte that starts none) and the range its second byte must lie in.
struct Lead {
  size_t Length = 0;
  unsigned char Low = 0x80, High = 0xBF;
};

inline Lead LeadOf(unsigned char b0) {
  Lead lead;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    lead.Length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    // E0 needs A0 or above, which refuses overlong forms such as E0 80 80. ED allows at most 9F,
    // which refuses surrogates such as ED A0 80 (U+D800).
    lead.Length = 3, lead.Low = b0 == 0xE0 ? 0xA0 : 0x80, lead.High = b0 == 0xED ? 0x9F : 0xBF;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    // F0 needs 90 or above, which refuses overlong forms. F4 allows at most 8F, so nothing decodes
    // beyond U+10FFFF; C0, C1, F5 and up, and bare continuation bytes keep Length 0.
    lead.Length = 4, lead.Low = b0 == 0xF0 ? 0x90 : 0x80, lead.High = b0 == 0xF4 ? 0x8F : 0xBF;
  }
  return lead;
}

}  // namespace

// out must hold in.size() units, because a byte yields at most one unit and a four-byte sequence
// yields two. Returns the number of units written.
size_t DecodeUtf8AsUtf16(std::string_view in, char16_t* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  auto continuation = [](unsigned char b) { return b >= 0x80 && b <= 0xBF; };
  size_t written = 0;
  size_t i = 0;
  while (i < n) {
    // ASCII, the bulk of most text, sixteen bytes at a time, widened as a
    // vector, or eight.
    if (i + 16 <= n) {
      uint64_t halves[2];
      std::memcpy(halves, s + i, 16);
      // All sixteen bytes are ASCII exactly when none has its top bit set.
      if (((halves[0] | halves[1]) & 0x8080808080808080u) == 0) {
        using Bytes = unsigned char __attribute__((vector_size(16)));
        using Units = char16_t __attribute__((vector_size(32)));
        Bytes bytes;
        std::memcpy(&bytes, s + i, 16);
        // Zero-extends each byte into a 16-bit unit.
        const Units units = __builtin_convertvector(bytes, Units);
        std::memcpy(out + written, &units, sizeof units);
        written += 16, i += 16;
        continue;
      }
    }
    uint64_t eight = 0;
    // The comma expression loads the eight bytes only when that many remain.
    if (i + 8 <= n && (std::memcpy(&eight, s + i, 8), (eight & 0x8080808080808080u) == 0)) {
      for (size_t k = 0; k < 8; ++k) out[written + k] = s[i + k];
      written += 8, i += 8;
      continue;
    }
    const unsigned char b0 = s[i];
    if (b0 < 0x80) {
      out[written++] = b0;
      ++i;
      continue;
    }
    const Lead lead = LeadOf(b0);
    const size_t len = lead.Length;
    const unsigned char lo = lead.Low, hi = lead.High;  // the second byte's range
    // A lead with no continuation after it gives U+FFFD for the lead alone, and the next byte is
    // decoded afresh.
    if (len == 0 || i + 1 >= n || !continuation(s[i + 1])) {
      out[written++] = u'\uFFFD';
      ++i;
      continue;
    }
    // A continuation outside the lead's range gives one U+FFFD for both bytes.
    if (s[i + 1] < lo || s[i + 1] > hi) {
      out[written++] = u'\uFFFD';
      i += 2;
      continue;
    }
    size_t k = 2;
    while (k < len && i + k < n && continuation(s[i + k])) ++k;
    // A sequence cut short by a non-continuation or by the end of the input gives one U+FFFD for
    // the bytes it has.
    if (k < len) {
      out[written++] = u'\uFFFD';
      i += k;
      continue;
    }
    // E2 82 AC: 0x02, then (0x02 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
    char32_t cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    // U+1F600: 0xF600 splits into 0x3D and 0x200, giving D83D DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out[written++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      out[written++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out[written++] = static_cast<char16_t>(cp);
    }
    i += len;
  }
  return written;
}

// Writes at most three bytes per unit, and four for a surrogate pair, and returns the end. With
// keepBytes, lone units U+DC80 to U+DCFF write bytes 0x80 to 0xFF. Any other lone surrogate writes
// U+FFFD.
char* EncodeUtf16AsUtf8(std::u16string_view in, char* p, bool keepBytes) {
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    if (cp < 0x80) {
      *p++ = static_cast<char>(cp);
      continue;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (keepBytes && cp >= 0xDC80 && cp <= 0xDCFF) {
      *p++ = static_cast<char>(cp - 0xDC00);
      continue;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x800) {
      *p++ = static_cast<char>(0xC0 | (cp >> 6));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *p++ = static_cast<char>(0xE0 | (cp >> 12));
      *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *p++ = static_cast<char>(0xF0 | (cp >> 18));
      *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return p;
}

// i must be below n. Returns 0 for an invalid sequence or one that runs past n. Every byte is
// checked before the length is returned.
size_t Utf8SequenceLength(const unsigned char* s, size_t n, size_t i) {
  if (s[i] < 0x80) return 1;
  const Lead lead = LeadOf(s[i]);
  const size_t len = lead.Length;
  if (len == 0 || i + len > n || s[i + 1] < lead.Low || s[i + 1] > lead.High) return 0;
  for (size_t k = 2; k < len; ++k)
    if (s[i + k] < 0x80 || s[i + k] > 0xBF) return 0;
  return len;
}

// out needs room for up to three bytes per unit.
size_t PathBytesFromUtf16(std::u16string_view in, char* out) {
  return static_cast<size_t>(EncodeUtf16AsUtf8(in, out, true) - out);
}
