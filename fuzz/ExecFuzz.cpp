// Fuzzes a whole execution through the exported entry point: arbitrary
// settings-file bytes, a host buffer full of the host's own bytes and a keep
// mask. The flag and the grid size must be legal, the closing copies must
// hold bit for bit, and every byte the module may not write must still be
// the host's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/ScratchFile.h"
#include "host/common/Utf16Text.h"
#include "uCSType/uCSType.h"

namespace {

std::vector<uint8_t> HostBytes() {
  std::vector<uint8_t> bytes(SHAPE_BUFFER_SIZE);
  uint32_t x = 12345;
  for (auto& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  // A mask with kept points scattered through the grid, the closing row and column included.
  std::memset(bytes.data() + SHAPE_KEEP_MASK_OFFSET, 0, 257 * 257);
  for (int k = 0; k < 257 * 257; k += 37) bytes[SHAPE_KEEP_MASK_OFFSET + k] = 1;
  return bytes;
}

// The flag, the grid size and the used grid.
bool Written(size_t offset, int n, int m) {
  return offset == SHAPE_RESULT_FLAG_OFFSET || (offset >= SHAPE_ROW_COUNT_OFFSET && offset < 12) ||
         ShapeOffsetInGrid(offset, n, m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> original = HostBytes();
  static std::vector<uint8_t> buffer = original;
  static const std::string path = ScratchFile("velorn-fuzz-exec");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  const std::u16string path16 = Utf8ToUtf16(path);
  const char16_t* ref = path16.c_str();
  PluginExecKX7(&ref, buffer.data());

  const int n = ShapeGetRowCount(buffer.data()), m = ShapeGetColumnCount(buffer.data());
  if (ShapeGetResultFlag(buffer.data()) != 1) std::abort();
  if (!((n == 33 && m == 33) || (n == 65 && m == 17) || (n == 129 && m == 9))) std::abort();
  for (int i = 0; i < n; ++i)
    if (std::memcmp(buffer.data() + SHAPE_POINTS_OFFSET + SHAPE_POINT_ROW_STRIDE * i,
                    buffer.data() + SHAPE_POINTS_OFFSET + SHAPE_POINT_ROW_STRIDE * i + 24 * (m - 1), 24) != 0)
      std::abort();
  if (std::memcmp(buffer.data() + SHAPE_POINTS_OFFSET, buffer.data() + SHAPE_POINTS_OFFSET + SHAPE_POINT_ROW_STRIDE * (n - 1),
                  24 * m) != 0)
    std::abort();
  // Everything else is the host's: compare in large runs, then byte by byte where they differ.
  const size_t chunk = 4096;
  for (size_t start = 0; start < buffer.size(); start += chunk) {
    const size_t len = std::min(chunk, buffer.size() - start);
    if (std::memcmp(buffer.data() + start, original.data() + start, len) == 0) continue;
    for (size_t k = start; k < start + len; ++k)
      if (buffer[k] != original[k] && !Written(k, n, m)) {
        std::fprintf(stderr, "byte %zu changed outside the used grid\n", k);
        std::abort();
      }
    std::memcpy(buffer.data() + start, original.data() + start, len);  // the next run starts from the host's bytes
  }
  return 0;
}
