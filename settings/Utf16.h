// The UTF-16 text of the module boundary, as the module reads it: a settings
// file's UTF-8 decoded, and a path turned back into a file name's bytes.
// Invalid input never fails: what cannot be decoded becomes U+FFFD, except in
// file names, which keep every byte. The host's conversions, built on these,
// are in host/common/Utf16Text.h.
#pragma once

#include <cstddef>
#include <string_view>

// UTF-8 to UTF-16 into out, which has room for in.size() units (no byte
// decodes to more than one unit); returns the number of units written. What
// does not decode becomes U+FFFD, the way the Windows converter counts it: a
// byte that cannot start a sequence is one U+FFFD; a lead byte whose second
// byte is a continuation outside the lead's range (overlong forms,
// surrogates, beyond U+10FFFF) is one U+FFFD together with that byte; a
// sequence cut short is one U+FFFD.
size_t DecodeUtf8AsUtf16(std::string_view in, char16_t* out);

// The length of the well-formed UTF-8 sequence at s[i] (i < n), or 0.
size_t Utf8SequenceLength(const unsigned char* s, size_t n, size_t i);

// in as UTF-8 from p on, which has room for 3 * in.size() bytes (no unit
// takes more than three bytes, no pair more than four); returns the end. A
// lone surrogate is U+FFFD, except that with keepBytes one from U+DC80 to
// U+DCFF is the byte it stands for.
char* EncodeUtf16AsUtf8(std::u16string_view in, char* p, bool keepBytes);

// The file name's bytes back from UTF-16, into out, which has room for
// 3 * in.size() bytes; returns the number written: UTF-8, with each lone
// surrogate U+DC80 to U+DCFF turned back into its byte (the form
// Utf16FromPathBytes gives names in no encoding). Any other lone surrogate
// names no file and becomes U+FFFD.
size_t PathBytesFromUtf16(std::u16string_view in, char* out);
