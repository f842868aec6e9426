#include <bit>
#include <cmath>
#include <cstdint>

#include "surface/Section.h"
#include "surface/SideCountTable.h"
#include "surface/Trig.h"
#include "uCSType/uCSType.h"

void PolygonSection(const RowState& row, int sides, int32_t twist, bool crystallized, SectionAngles& angles,
                    void* buffer) {
  // 2^L grid intervals around the section; log2 in single precision.
  const long l = std::lround(std::log2(static_cast<float>(row.M)));
  const int* counts = SideCountTable[l - 3][sides - 3];
  // i * Twist wraps in 32 bits before it becomes a double.
  const auto turns = static_cast<int32_t>(static_cast<uint32_t>(row.I) * static_cast<uint32_t>(twist));
  const double t = static_cast<double>(turns) / (row.N - 1);

  // Corner k at phi_k = (k / s + t) * 2 pi; corner s is computed, not copied.
  if (!angles.HaveCorners || std::bit_cast<uint64_t>(angles.CornerTurn) != std::bit_cast<uint64_t>(t)) {
    for (int k = 0; k <= sides; ++k) {
      const double phi = (static_cast<double>(k) / sides + t) * TwoPi;
      angles.SinCorner[k] = Sin(phi);
      angles.CosCorner[k] = Cos(phi);
    }
    angles.HaveCorners = true;
    angles.CornerTurn = t;
  }
  Dbl3D corners[9];
  for (int k = 0; k <= sides; ++k) corners[k] = SectionPoint(row, angles.SinCorner[k], angles.CosCorner[k]);

  int j = 0;  // the running column advances past kept points too
  for (int k = 0; k < sides; ++k) {
    const Dbl3D v = corners[k];
    const Dbl3D next = corners[k + 1];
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
