// A picture as a PNG file: 8-bit RGB, each row filtered by the row above it,
// compressed by zlib (runs of a byte) in pieces of rows that threads deflate side by side
// and that join into the one stream the format holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgb: height rows of width pixels, three bytes each. Returns the file's bytes.
std::string PngFile(const std::vector<uint8_t>& rgb, int width, int height, int threads);
