// What the sweep hands to the section builders for one row, the point they
// place, and the two cross-sections, each prepared once per execution.
#pragma once

#include <cstdint>

#include "uCSType/RingSettings.h"
#include "uCSType/uCSType.h"
#include "uDbl3D/uDbl3D.h"

// 2 pi as the module uses it everywhere.
inline constexpr double TwoPi = 6.283185307179586;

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
  double SinPhi[32];
  double CosPhi[32];
};

// A polygon of settings.Columns sides (see IsPolygon): how many grid points each
// side receives on this grid, the twist and the crystallized mode; and the
// sines and cosines of the corners for the turn t they were last computed
// for (every row's, without a twist).
struct PolygonSection {
  PolygonSection(const RingSettings& settings, int columns);
  int Sides;
  const int* SideCounts;
  int32_t Twist;
  bool Crystallized;
  bool HaveCorners = false;
  double CornerTurn = 0;  // t of the corners below, compared bit for bit
  double SinCorner[9];
  double CosCorner[9];
};

// Write Points[row][0 .. Columns - 2] of the row: every point of the circle
// (the host's keep mask does not apply; inline, for the sweep's loop over
// the rows); the polygon's points whose KeepMask byte is 0.
inline void BuildSection(const RowState& row, const CircleSection& circle, void* buffer) {
  const RowState r = row;  // a local copy: the stores below cannot alias it
  for (int j = 0; j < r.Columns - 1; ++j)
    ShapeSetPoint(buffer, r.Row, j, SectionPoint(r, circle.SinPhi[j], circle.CosPhi[j]));
}
void BuildSection(const RowState& row, PolygonSection& polygon, void* buffer);
