#include <cmath>

#include "surface/Section.h"
#include "surface/SideCountTable.h"
#include "surface/Trig.h"
#include "uCSType/uCSType.h"

namespace {

// Corner k of an s-sided polygon turned by t whole turns.
Dbl3D Corner(const RowState& row, int k, int s, double t) {
  const double phi = (static_cast<double>(k) / s + t) * TwoPi;
  return SectionPoint(row, Sin(phi), Cos(phi));
}

}  // namespace

void PolygonSection(const RowState& row, int sides, int32_t twist, bool crystallized, void* buffer) {
  // 2^L grid intervals around the section; log2 in single precision.
  const long l = std::lround(std::log2(static_cast<float>(row.M)));
  const int* counts = SideCountTable[l - 3][sides - 3];
  // i * Twist wraps in 32 bits before it becomes a double.
  const auto turns = static_cast<int32_t>(static_cast<uint32_t>(row.I) * static_cast<uint32_t>(twist));
  const double t = static_cast<double>(turns) / (row.N - 1);

  int j = 0;  // the running column advances past kept points too
  Dbl3D next = Corner(row, 0, sides, t);
  for (int k = 0; k < sides; ++k) {
    const Dbl3D v = next;
    next = Corner(row, k + 1, sides, t);
    const int n = counts[k];
    for (int m = 0; m < n; ++m, ++j) {
      if (ShapeGetKeep(buffer, row.I, j) != 0) continue;
      if (crystallized) {
        ShapeSetPoint(buffer, row.I, j, v);
      } else {
        const double wv = n - m;
        const double wn = m;
        ShapeSetPoint(buffer, row.I, j,
                      Dbl3D{(wv * v.X + wn * next.X) / n, (wv * v.Y + wn * next.Y) / n,
                            (wv * v.Z + wn * next.Z) / n});
      }
    }
  }
}
