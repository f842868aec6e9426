// The separator of the user's default locale, from the national-language
// settings. The thread's locale is left as the host set it.
#include <windows.h>

#include "settings/DecimalSeparator.h"

char16_t QueryDecimalSeparator() {
  wchar_t text[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, 8) == 0 || text[0] == 0) return u'.';
  return static_cast<char16_t>(text[0]);
}
