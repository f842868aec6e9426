#include "host/mesh/FaceOrientation.h"

#include <CGAL/MP_Float.h>

#include <cmath>


namespace {

// The sign of n . m, n and m the cross products of the faces' sides from
// their first corner, which is positive when both have an area and face the
// same side. First in doubles, trusted when far beyond their rounding; else
// exactly, in CGAL's multiprecision floats (sums and products of doubles are
// exact there).
template <typename T>
std::array<T, 3> Normal(const std::array<Dbl3D, 3>& f) {
  const auto side = [](const Dbl3D& from, const Dbl3D& to) {
    return std::array<T, 3>{T(to.X) - T(from.X), T(to.Y) - T(from.Y), T(to.Z) - T(from.Z)};
  };
  const std::array<T, 3> u = side(f[0], f[1]), v = side(f[0], f[2]);
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// Whether the face's corners lie on one line: its exact normal is zero.
bool OnALine(const std::array<Dbl3D, 3>& f) {
  const std::array<CGAL::MP_Float, 3> n = Normal<CGAL::MP_Float>(f);
  return CGAL::is_zero(n[0]) && CGAL::is_zero(n[1]) && CGAL::is_zero(n[2]);
}

template <typename T>
T Facing(const std::array<Dbl3D, 3>& f, const std::array<Dbl3D, 3>& g) {
  const auto side = [](const Dbl3D& from, const Dbl3D& to) {
    return std::array<T, 3>{T(to.X) - T(from.X), T(to.Y) - T(from.Y), T(to.Z) - T(from.Z)};
  };
  const auto cross = [](const std::array<T, 3>& u, const std::array<T, 3>& v) {
    return std::array<T, 3>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  };
  const std::array<T, 3> n = cross(side(f[0], f[1]), side(f[0], f[2]));
  const std::array<T, 3> m = cross(side(g[0], g[1]), side(g[0], g[2]));
  return n[0] * m[0] + n[1] * m[1] + n[2] * m[2];
}

// Beyond this share of the products' sizes, the doubles' sign is right.
constexpr double TrustedShare = 1e-10;

double Size(const std::array<Dbl3D, 3>& f) {
  double largest = 0;
  for (int k = 1; k < 3; ++k)
    largest = std::fmax(largest, std::fmax(std::fabs(f[k].X - f[0].X),
                                           std::fmax(std::fabs(f[k].Y - f[0].Y), std::fabs(f[k].Z - f[0].Z))));
  return largest;
}

}  // namespace

FaceFate FaceAfterMove(const std::array<Dbl3D, 3>& before, const std::array<Dbl3D, 3>& after) {
  if (OnALine(before)) return FaceFate::NoArea;
  if (OnALine(after)) return FaceFate::Collapsed;
  const double near = Facing<double>(before, after);
  const double a = Size(before), b = Size(after);
  const double scale = 18 * a * a * b * b;
  if (std::isfinite(near) && std::isfinite(scale) && std::fabs(near) > TrustedShare * scale)
    return near > 0 ? FaceFate::Kept : FaceFate::Collapsed;
  return CGAL::sign(Facing<CGAL::MP_Float>(before, after)) == CGAL::POSITIVE ? FaceFate::Kept : FaceFate::Collapsed;
}
