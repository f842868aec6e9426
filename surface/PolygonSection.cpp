#include <bit>
#include <cmath>
#include <cstdint>

#include "surface/Section.h"
#include "surface/SideCountTable.h"
#include "surface/Trig.h"
#include "uCSType/uCSType.h"

PolygonSection::PolygonSection(const RingSettings& settings, int columns)
    : Sides(settings.Columns), Twist(settings.Twist), Crystallized(settings.Crystallized) {
  // 2^L grid intervals around the section; log2 in single precision.
  const long l = std::lround(std::log2(static_cast<float>(columns)));
  SideCounts = SideCountTable[l - 3][Sides - 3];
}

void BuildSection(const RowState& row, PolygonSection& polygon, void* buffer) {
  const int sides = polygon.Sides;
  // Row * Twist wraps in 32 bits before it becomes a double.
  const auto turns = static_cast<int32_t>(static_cast<uint32_t>(row.Row) * static_cast<uint32_t>(polygon.Twist));
  const double t = static_cast<double>(turns) / (row.Rows - 1);
  // Corner k at phi_k = (k / s + t) * 2 pi; corner s is computed, not copied.
  if (!polygon.HaveCorners || std::bit_cast<uint64_t>(polygon.CornerTurn) != std::bit_cast<uint64_t>(t)) {
    for (int k = 0; k <= sides; ++k) {
      const double phi = (static_cast<double>(k) / sides + t) * TwoPi;
      SinCos(phi, polygon.SinCorner[k], polygon.CosCorner[k]);
    }
    polygon.HaveCorners = true;
    polygon.CornerTurn = t;
  }
  Dbl3D corners[9];
  for (int k = 0; k <= sides; ++k) corners[k] = SectionPoint(row, polygon.SinCorner[k], polygon.CosCorner[k]);
  int j = 0;  // the running column advances past kept points too
  for (int k = 0; k < sides; ++k) {
    const Dbl3D corner = corners[k];
    const Dbl3D next = corners[k + 1];
    const int n = polygon.SideCounts[k];
    for (int m = 0; m < n; ++m, ++j) {
      if (ShapeGetKeep(buffer, row.Row, j) != 0) continue;
      if (polygon.Crystallized) {
        ShapeSetPoint(buffer, row.Row, j, corner);
      } else {
        const double cornerWeight = n - m;
        const double nextWeight = m;
        ShapeSetPoint(buffer, row.Row, j,
                      Dbl3D{(cornerWeight * corner.X + nextWeight * next.X) / n,
                            (cornerWeight * corner.Y + nextWeight * next.Y) / n,
                            (cornerWeight * corner.Z + nextWeight * next.Z) / n});
      }
    }
  }
}
