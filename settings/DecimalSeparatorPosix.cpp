// The user's default locale as the environment names it (LC_ALL, then
// LC_NUMERIC, then LANG). The locale is opened as an object of its own, so
// the host's global and per-thread locales are never touched.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "settings/DecimalSeparator.h"

namespace {

// First UTF-16 unit of text in the given character set, or 0.
char16_t FirstUtf16Unit(const char* text, const char* codeset) {
  iconv_t cd = iconv_open("UTF-16LE", codeset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[16] = {};
  std::strncpy(in, text, sizeof in - 1);
  char* inPtr = in;
  size_t inLeft = std::strlen(in);
  unsigned char out[16] = {};
  char* outPtr = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof out;
  iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (sizeof out - outLeft < 2) return 0;
  return static_cast<char16_t>(out[0] | (out[1] << 8));
}

// The locale that names the numeric conventions, as the C library picks it.
const char* NumericLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name != nullptr && name[0] != '\0') return name;
  }
  return "C";
}

}  // namespace

char16_t QueryDecimalSeparator() {
  // The character set comes with the same locale, so that a separator beyond
  // ASCII decodes correctly.
  locale_t loc = newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, NumericLocaleName(), static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return u'.';
  char16_t separator = 0;
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  if (radix != nullptr && radix[0] != '\0') {
    const auto first = static_cast<unsigned char>(radix[0]);
    separator = first < 0x80 ? static_cast<char16_t>(first) : FirstUtf16Unit(radix, nl_langinfo_l(CODESET, loc));
  }
  freelocale(loc);
  return separator != 0 ? separator : u'.';
}
