// What the sweep hands to the section builders for one row, and the point
// they place.
#pragma once

#include <cstdint>

#include "uCSType/RingSettings.h"
#include "uDbl3D/uDbl3D.h"

// 2 pi as the module uses it everywhere.
inline constexpr double TwoPi = 6.283185307179586;

// Row i of the ring: the sine and cosine of the ring angle theta, the
// tube's core at distance Rho0 from the Z axis and height Z0, the tube
// radius B, and the grid size N by M.
struct RowState {
  int I;
  int N;
  int M;
  double SinTheta;
  double CosTheta;
  double Rho0;
  double Z0;
  double B;
};

// Sines and cosines of section angles that rows share, computed once: the
// circle's phi_j = (j * 2 pi) / (M - 1) for the columns 0 to M - 2, the same
// in every row of an execution; and a polygon's corner angles for the turn
// t they were last computed for (every row's, without a twist).
struct SectionAngles {
  double SinPhi[32];
  double CosPhi[32];
  bool HaveCorners = false;
  double CornerTurn = 0;  // t of the corners below, compared bit for bit
  double SinCorner[9];
  double CosCorner[9];
};

void ComputeCircleAngles(int m, SectionAngles& angles);

// The point of the row at section angle phi, given sin(phi) and cos(phi):
// the section lies in the meridian plane at theta, phi = 0 at the top.
inline Dbl3D SectionPoint(const RowState& row, double sinPhi, double cosPhi) {
  const double rho = row.Rho0 + row.B * sinPhi;
  const double z = row.Z0 + row.B * cosPhi;
  return Dbl3D{rho * row.SinTheta, rho * row.CosTheta, z};
}

// Whether Columns selects a polygon; every other value draws the circle.
inline bool IsPolygon(int32_t columns) { return columns >= 3 && columns <= 8; }

// Writes Points[i][0 .. M-2] of the row: a circle, or a polygon of
// settings.Columns sides.
void BuildSection(const RingSettings& settings, const RowState& row, SectionAngles& angles, void* buffer);

void CircleSection(const RowState& row, const SectionAngles& angles, void* buffer);
void PolygonSection(const RowState& row, int sides, int32_t twist, bool crystallized, SectionAngles& angles,
                    void* buffer);
