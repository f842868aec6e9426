// zlib's crc32(), which the 3MF writer sums its parts with, for the
// WebAssembly build: Debian has no zlib for that target, and a stored ZIP
// needs nothing else of it. The CRC of ZIP (and zlib): polynomial 0xEDB88320,
// reflected, one table of 256 entries.
#include <array>
#include <cstdint>

#include <zlib.h>

namespace {

constexpr std::array<uint32_t, 256> Table = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

}  // namespace

extern "C" uLong crc32(uLong crc, const Bytef* buf, uInt len) {
  if (buf == nullptr) return 0;
  uint32_t c = static_cast<uint32_t>(crc) ^ 0xFFFFFFFFu;
  for (uInt k = 0; k < len; ++k) c = Table[(c ^ buf[k]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}
