// A WebAssembly module has no file system of its own: the caller hands over
// the settings file's bytes, and every path reads them until other bytes are
// handed over. The bytes are the caller's and must stay valid until then.
#pragma once

#include <string_view>

void ProvideProfileBytes(std::string_view bytes);
