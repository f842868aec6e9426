// Vector arithmetic on points, for the mesh and the preview.
#pragma once

#include <cmath>

#include "uDbl3D/uDbl3D.h"

inline Dbl3D operator+(const Dbl3D& a, const Dbl3D& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
inline Dbl3D operator-(const Dbl3D& a, const Dbl3D& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
inline Dbl3D operator*(double s, const Dbl3D& a) { return {s * a.X, s * a.Y, s * a.Z}; }
inline double Dot(const Dbl3D& a, const Dbl3D& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline Dbl3D Cross(const Dbl3D& a, const Dbl3D& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

// The vector scaled to length 1, or zero where it has no finite length.
inline Dbl3D Unit(const Dbl3D& v) {
  const double length = std::sqrt(Dot(v, v));
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0};
  return {v.X / length, v.Y / length, v.Z / length};
}
