#include "settings/Utf16.h"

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
    lead.Length = 3, lead.Low = b0 == 0xE0 ? 0xA0 : 0x80, lead.High = b0 == 0xED ? 0x9F : 0xBF;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    lead.Length = 4, lead.Low = b0 == 0xF0 ? 0x90 : 0x80, lead.High = b0 == 0xF4 ? 0x8F : 0xBF;
  }
  return lead;
}

}  // namespace

void AppendUtf8AsUtf16(std::string_view in, std::u16string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const size_t n = in.size();
  auto continuation = [](unsigned char b) { return b >= 0x80 && b <= 0xBF; };
  // Most text is ASCII: its leading run is copied unit for unit.
  size_t i = 0;
  while (i < n && s[i] < 0x80) ++i;
  const size_t start = out.size();
  out.resize(start + i);
  for (size_t k = 0; k < i; ++k) out[start + k] = s[k];
  while (i < n) {
    const unsigned char b0 = s[i];
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    const Lead lead = LeadOf(b0);
    const size_t len = lead.Length;
    const unsigned char lo = lead.Low, hi = lead.High;  // the second byte's range
    if (len == 0 || i + 1 >= n || !continuation(s[i + 1])) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    if (s[i + 1] < lo || s[i + 1] > hi) {
      out.push_back(u'\uFFFD');
      i += 2;
      continue;
    }
    size_t k = 2;
    while (k < len && i + k < n && continuation(s[i + k])) ++k;
    if (k < len) {
      out.push_back(u'\uFFFD');
      i += k;
      continue;
    }
    char32_t cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
}

std::u16string Utf8ToUtf16(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  AppendUtf8AsUtf16(in, out);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

namespace {

// The length of the well-formed UTF-8 sequence at s[i], or 0.
size_t SequenceLength(const unsigned char* s, size_t n, size_t i) {
  if (s[i] < 0x80) return 1;
  const Lead lead = LeadOf(s[i]);
  const size_t len = lead.Length;
  if (len == 0 || i + len > n || s[i + 1] < lead.Low || s[i + 1] > lead.High) return 0;
  for (size_t k = 2; k < len; ++k)
    if (s[i + k] < 0x80 || s[i + k] > 0xBF) return 0;
  return len;
}

}  // namespace

std::u16string Utf16FromPathBytes(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  std::u16string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t len = SequenceLength(s, bytes.size(), i);
    if (len == 0) {
      out.push_back(static_cast<char16_t>(0xDC00 + s[i]));
      ++i;
      continue;
    }
    AppendUtf8AsUtf16(bytes.substr(i, len), out);
    i += len;
  }
  return out;
}

std::string PathBytesFromUtf16(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  size_t start = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const char16_t unit = in[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      ++i;  // a pair
      continue;
    }
    if (unit >= 0xDC80 && unit <= 0xDCFF) {
      out += Utf16ToUtf8(in.substr(start, i - start));
      out.push_back(static_cast<char>(unit - 0xDC00));
      start = i + 1;
    }
  }
  out += Utf16ToUtf8(in.substr(start));
  return out;
}
