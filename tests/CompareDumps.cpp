// Compares two ShapeBuffer dumps of the same execution made on different
// platforms: every byte outside the used grid must be identical, and every
// coordinate of the used grid identical or within 1e-12 of the ring's scale
// (the larger of 1 and the largest coordinate), since the platforms' sines
// may differ in the last place.
#include <algorithm>
#include <cmath>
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
  // The grid size as written (identical in both, being outside the grid),
  // kept within the record for reading points.
  const int n = std::clamp(ShapeGetRowCount(a.data()), 0, SHAPE_GRID_SIZE);
  const int m = std::clamp(ShapeGetColumnCount(a.data()), 0, SHAPE_GRID_SIZE);
  size_t differentBytes = 0, firstDifferent = 0;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k] == b[k] || ShapeOffsetInGrid(k, n, m)) continue;
    if (differentBytes++ == 0) firstDifferent = k;
  }
  if (differentBytes != 0) {
    std::fprintf(stderr, "%zu bytes outside the used grid differ, the first at offset %zu\n", differentBytes,
                 firstDifferent);
    return 1;
  }
  double scale = 1;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      const Dbl3D p = ShapeGetPoint(a.data(), i, j);
      for (double c : {p.X, p.Y, p.Z})
        if (std::isfinite(c)) scale = std::fmax(scale, std::fabs(c));
    }
  int identical = 0, close = 0, apart = 0;
  double worst = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < m; ++j) {
      const Dbl3D p = ShapeGetPoint(a.data(), i, j), q = ShapeGetPoint(b.data(), i, j);
      if (std::memcmp(&p, &q, sizeof p) == 0) {
        ++identical;
        continue;
      }
      bool near = true;
      const double pc[3] = {p.X, p.Y, p.Z}, qc[3] = {q.X, q.Y, q.Z};
      for (int k = 0; k < 3; ++k) {
        const double d = std::fabs(pc[k] - qc[k]);
        if (!(d <= 1e-12 * scale)) near = false;
        if (std::isfinite(d)) worst = std::fmax(worst, d);
      }
      if (near) {
        ++close;
      } else {
        if (apart++ == 0)
          std::fprintf(stderr, "Points[%d][%d]: (%.17g, %.17g, %.17g) against (%.17g, %.17g, %.17g)\n", i, j, p.X,
                       p.Y, p.Z, q.X, q.Y, q.Z);
      }
    }
  }
  std::printf("%d by %d: %d points identical, %d within rounding (largest difference %.3g), %d apart\n", n, m,
              identical, close, worst, apart);
  return apart == 0 ? 0 : 1;
}
