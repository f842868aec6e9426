// Conversions between the UTF-16 text of the module boundary and UTF-8.
// Invalid input never fails: what cannot be decoded becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

// UTF-8 to UTF-16, appended to out. What does not decode becomes U+FFFD,
// the way the Windows converter counts it: a byte that cannot start a
// sequence is one U+FFFD; a lead byte whose second byte is a continuation
// outside the lead's range (overlong forms, surrogates, beyond U+10FFFF) is
// one U+FFFD together with that byte; a sequence cut short is one U+FFFD.
void AppendUtf8AsUtf16(std::string_view in, std::u16string& out);

std::u16string Utf8ToUtf16(std::string_view in);

// UTF-16 to UTF-8; a lone surrogate yields U+FFFD.
std::string Utf16ToUtf8(std::u16string_view in);
