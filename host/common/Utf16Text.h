// The host's conversions between UTF-8 and the UTF-16 text of the module
// boundary, on the module's own decoder and encoder (settings/Utf16.h, which
// this header brings along). Invalid input never fails: what cannot be
// decoded becomes U+FFFD, except in file names, which keep every byte.
#pragma once

#include <string>
#include <string_view>

#include "settings/Utf16.h"

// UTF-8 to UTF-16, appended to out, decoded as DecodeUtf8AsUtf16 does.
void AppendUtf8AsUtf16(std::string_view in, std::u16string& out);

std::u16string Utf8ToUtf16(std::string_view in);

// UTF-16 to UTF-8; a lone surrogate yields U+FFFD.
std::string Utf16ToUtf8(std::u16string_view in);

// A file name's bytes as UTF-16 for the module boundary. UTF-8 sequences
// decode as usual; every byte that is not part of one becomes the lone
// surrogate U+DC00 + byte (U+DC80 to U+DCFF), so that names in no encoding
// at all reach the module intact (PathBytesFromUtf16 gives them back).
std::u16string Utf16FromPathBytes(std::string_view bytes);
