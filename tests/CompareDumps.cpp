// Compares two ShapeBuffer dumps of the same execution made on different
// platforms: they must be identical byte for byte, the points included (both
// modules evaluate the same formulas with the same correctly rounded sines).
// On a difference, names the first differing point of the used grid or the
// first differing byte outside it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "uCSType/uCSType.h"

namespace {

std::string Slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velorn_compare_dumps A.bin B.bin\n");
    return 2;
  }
  const std::string a = Slurp(argv[1]), b = Slurp(argv[2]);
  if (a.size() != SHAPE_BUFFER_SIZE || b.size() != SHAPE_BUFFER_SIZE) {
    std::fprintf(stderr, "dumps must be %d bytes: %zu and %zu\n", SHAPE_BUFFER_SIZE, a.size(), b.size());
    return 1;
  }
  // The grid size as written, kept within the record for reading points.
  const int n = std::clamp(ShapeGetRowCount(a.data()), 0, SHAPE_GRID_SIZE);
  const int m = std::clamp(ShapeGetColumnCount(a.data()), 0, SHAPE_GRID_SIZE);
  if (a == b) {
    std::printf("%d by %d: identical\n", n, m);
    return 0;
  }
  int differentPoints = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      const Dbl3D p = ShapeGetPoint(a.data(), i, j), q = ShapeGetPoint(b.data(), i, j);
      if (std::memcmp(&p, &q, sizeof p) == 0) continue;
      if (differentPoints++ == 0)
        std::fprintf(stderr, "Points[%d][%d]: (%a, %a, %a) against (%a, %a, %a)\n", i, j, p.X, p.Y, p.Z, q.X, q.Y,
                     q.Z);
    }
  size_t differentBytes = 0, firstDifferent = 0;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k] == b[k] || ShapeOffsetInGrid(k, n, m)) continue;
    if (differentBytes++ == 0) firstDifferent = k;
  }
  if (differentBytes != 0)
    std::fprintf(stderr, "%zu bytes outside the used grid differ, the first at offset %zu\n", differentBytes,
                 firstDifferent);
  std::printf("%d by %d: %d points differ\n", n, m, differentPoints);
  return 1;
}
