// Conversions between the UTF-16 text of the module boundary and UTF-8.
// Invalid input never fails: what cannot be decoded becomes U+FFFD, except
// in file names (the last two functions), which keep every byte.
#pragma once

#include <string>
#include <string_view>

// UTF-8 to UTF-16, appended to out. What does not decode becomes U+FFFD,
// the way the Windows converter counts it: a byte that cannot start a
// sequence is one U+FFFD; a lead byte whose second byte is a continuation
// outside the lead's range (overlong forms, surrogates, beyond U+10FFFF) is
// one U+FFFD together with that byte; a sequence cut short is one U+FFFD.
void AppendUtf8AsUtf16(std::string_view in, std::u16string& out);

// The same into out, which has room for in.size() units (no byte decodes to
// more than one unit); returns the number of units written.
size_t DecodeUtf8AsUtf16(std::string_view in, char16_t* out);

std::u16string Utf8ToUtf16(std::string_view in);

// UTF-16 to UTF-8; a lone surrogate yields U+FFFD.
std::string Utf16ToUtf8(std::u16string_view in);

// A file name's bytes as UTF-16 for the module boundary. UTF-8 sequences
// decode as usual; every byte that is not part of one becomes the lone
// surrogate U+DC00 + byte (U+DC80 to U+DCFF), so that names in no encoding
// at all reach the module intact.
std::u16string Utf16FromPathBytes(std::string_view bytes);

// The file name's bytes back from UTF-16, into out, which has room for
// 3 * in.size() bytes; returns the number written: UTF-8, with each lone
// surrogate U+DC80 to U+DCFF turned back into its byte. Any other lone
// surrogate names no file and becomes U+FFFD.
size_t PathBytesFromUtf16(std::u16string_view in, char* out);
