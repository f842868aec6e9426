// What the sweep hands to the section builders for one row, the point they
// place, and the two cross-sections, each prepared once per execution.
#pragma once

#include <bit>
#include <cstdint>

#include "surface/Trig.h"

#include "uCSType/RingSettings.h"
#include "uCSType/uCSType.h"
#include "uDbl3D/uDbl3D.h"

// 2 pi as the module uses it everywhere.
inline constexpr double TwoPi = 6.283185307179586;

// Every grid fits the host's record.
static_assert(MaxGridRows <= SHAPE_GRID_SIZE && MaxGridColumns <= SHAPE_GRID_SIZE);

// A section's points in a row, the last column's copy of the first left out.
inline constexpr int MaxSectionPoints = MaxGridColumns - 1;
// A polygon's corners, the last one computed rather than copied.
inline constexpr int MaxCorners = MaxPolygonSides + 1;

// The ring's outer radius, 127/128: the core's base circle lies this far in
// from it by the winding and tube radii.
inline constexpr double OuterRadius = 0.9921875;

// Row Row of a grid of Rows by Columns: the sine and cosine of the ring angle
// theta, the tube's core at distance CoreRho from the Z axis and height
// CoreZ, and the tube radius.
struct RowState {
  int Row;
  int Rows;
  int Columns;
  double SinTheta;
  double CosTheta;
  double CoreRho;
  double CoreZ;
  double TubeRadius;
};

// The point of the row at section angle phi, given sin(phi) and cos(phi):
// the section lies in the meridian plane at theta, phi = 0 at the top.
inline Dbl3D SectionPoint(const RowState& row, double sinPhi, double cosPhi) {
  const double rho = row.CoreRho + row.TubeRadius * sinPhi;
  const double z = row.CoreZ + row.TubeRadius * cosPhi;
  return Dbl3D{rho * row.SinTheta, rho * row.CosTheta, z};
}

// The circle: the sines and cosines of its section angles
// phi_j = (j 2 pi) / (columns - 1), j = 0 to columns - 2, the same in every row.
struct CircleSection {
  explicit CircleSection(int columns);
  double SinPhi[MaxSectionPoints];
  double CosPhi[MaxSectionPoints];
};

// A polygon of settings.Columns sides (see IsPolygon): where each grid point
// of a row lies on its side on this grid, the twist and the crystallized
// mode; and the sines and cosines of the corners for the turn t they were
// last computed for (every row's, without a twist).
struct PolygonSection {
  PolygonSection(const RingSettings& settings, int columns);
  int Sides;
  int Points;  // the row's points from the section, Columns - 1
  // Point j is the m-th of the n a side receives (its table row's count),
  // counted from the side's corner: CornerOf[j] is that corner, the weights
  // n - m and m, and n, as the points between corners take them.
  int CornerOf[MaxSectionPoints];
  double CornerWeight[MaxSectionPoints];
  double NextWeight[MaxSectionPoints];
  double SideCount[MaxSectionPoints];
  int32_t Twist;
  bool Crystallized;
  bool HaveCorners = false;
  double CornerTurn = 0;  // t of the corners below, compared bit for bit
  double SinCorner[MaxCorners];
  double CosCorner[MaxCorners];
  // Crystallized: each point's corner's sine and cosine, for the same t.
  double SinAt[MaxSectionPoints];
  double CosAt[MaxSectionPoints];
};

// Write Points[row][0 .. Columns - 2] of the row: every point of the circle
// (the host's keep mask does not apply); the polygon's points whose
// KeepMask byte is 0. Both are inline, so that the sweep's loop over the
// rows takes them in.
inline void BuildSection(const RowState& row, const CircleSection& circle, void* buffer) {
  const RowState r = row;  // a local copy: the stores below cannot alias it
  for (int j = 0; j < r.Columns - 1; ++j)
    ShapeSetPoint(buffer, r.Row, j, SectionPoint(r, circle.SinPhi[j], circle.CosPhi[j]));
}

inline void BuildSection(const RowState& row, PolygonSection& polygon, void* buffer) {
  const int sides = polygon.Sides;
  // Row * Twist wraps in 32 bits before it becomes a double.
  const auto turns = static_cast<int32_t>(static_cast<uint32_t>(row.Row) * static_cast<uint32_t>(polygon.Twist));
  // Without a twist that is 0 in every row, and the division is saved.
  const double t = turns == 0 ? 0.0 : static_cast<double>(turns) / (row.Rows - 1);
  // Corner k at phi_k = (k / s + t) * 2 pi; corner s is computed, not copied.
  if (!polygon.HaveCorners || std::bit_cast<uint64_t>(polygon.CornerTurn) != std::bit_cast<uint64_t>(t)) {
    for (int k = 0; k <= sides; ++k) {
      const double phi = (static_cast<double>(k) / sides + t) * TwoPi;
      SinCos(phi, polygon.SinCorner[k], polygon.CosCorner[k]);
    }
    polygon.HaveCorners = true;
    polygon.CornerTurn = t;
    if (polygon.Crystallized)
      for (int j = 0; j < polygon.Points; ++j) {
        polygon.SinAt[j] = polygon.SinCorner[polygon.CornerOf[j]];
        polygon.CosAt[j] = polygon.CosCorner[polygon.CornerOf[j]];
      }
  }
  // Kept points are the host's; the others follow their side. A corner's
  // point is the same double wherever it is computed: crystallized sides
  // take it straight into the buffer.
  if (polygon.Crystallized) {
    const RowState r = row;  // a local copy: the stores below cannot alias it
    for (int j = 0; j < polygon.Points; ++j) {
      if (ShapeGetKeep(buffer, r.Row, j) != 0) continue;
      ShapeSetPoint(buffer, r.Row, j, SectionPoint(r, polygon.SinAt[j], polygon.CosAt[j]));
    }
    return;
  }
  Dbl3D corners[MaxCorners];
  for (int k = 0; k <= sides; ++k) corners[k] = SectionPoint(row, polygon.SinCorner[k], polygon.CosCorner[k]);
  for (int j = 0; j < polygon.Points; ++j) {
    if (ShapeGetKeep(buffer, row.Row, j) != 0) continue;
    const Dbl3D corner = corners[polygon.CornerOf[j]];
    const Dbl3D next = corners[polygon.CornerOf[j] + 1];
    const double cornerWeight = polygon.CornerWeight[j], nextWeight = polygon.NextWeight[j], n = polygon.SideCount[j];
    ShapeSetPoint(buffer, row.Row, j,
                  Dbl3D{(cornerWeight * corner.X + nextWeight * next.X) / n,
                        (cornerWeight * corner.Y + nextWeight * next.Y) / n,
                        (cornerWeight * corner.Z + nextWeight * next.Z) / n});
  }
}
