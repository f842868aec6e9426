// The viewer page's files, built into the host: its own page and script and
// the pinned three.js modules it imports, so that it works offline.
#pragma once

#include <cstddef>
#include <string_view>

struct WebAsset {
  const char* Path;  // as requested, e.g. "/view.js"
  const char* ContentType;
  const unsigned char* Data;
  size_t Size;
};

// The file served at path, or null.
const WebAsset* FindWebAsset(std::string_view path);
