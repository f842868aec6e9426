// A deliberately plain evaluation of the ring, point by point, straight from
// the formulas: no cached sines, no shared row state. The module must agree
// with it bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "surface/Trig.h"  // the module's correctly rounded sine and cosine
#include "uCSType/RingSettings.h"
#include "uCSType/uCSType.h"

namespace reference {

inline constexpr double TwoPi = 6.283185307179586;

struct Grid {
  int N = 0;
  int M = 0;
  std::vector<Dbl3D> Points;  // N by M, row-major
  const Dbl3D& At(int i, int j) const { return Points[static_cast<size_t>(i) * M + j]; }
};

inline int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

struct Row {
  double theta, rho0, z0, b;
};

inline Dbl3D Point(const Row& r, double phi) {
  const double rho = r.rho0 + r.b * Sin(phi);
  const double z = r.z0 + r.b * Cos(phi);
  return Dbl3D{rho * Sin(r.theta), rho * Cos(r.theta), z};
}

inline int Sides(int l, int s, int k) {
  static const int counts[3][6][8] = {
      {{2, 4, 2}, {2, 2, 2, 2}, {2, 1, 2, 1, 2}, {1, 2, 1, 1, 2, 1}, {1, 1, 1, 2, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
      {{6, 4, 6}, {4, 4, 4, 4}, {4, 2, 4, 2, 4}, {2, 4, 2, 2, 4, 2}, {2, 2, 2, 4, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2}},
      {{12, 8, 12}, {8, 8, 8, 8}, {8, 4, 8, 4, 8}, {4, 8, 4, 4, 8, 4}, {4, 4, 4, 8, 4, 4, 4}, {4, 4, 4, 4, 4, 4, 4, 4}},
  };
  return counts[l - 3][s - 3][k];
}

// The grid the module should leave; mask (257 by 257, may be null) holds
// the host's keep bytes and old the host's points (257 by 257, may be null).
inline Grid Ring(const RingSettings& s, const uint8_t* mask = nullptr, const Dbl3D* old = nullptr) {
  Grid g;
  g.N = s.AspectRate == 1 ? 65 : s.AspectRate == 2 ? 129 : 33;
  g.M = s.AspectRate == 1 ? 17 : s.AspectRate == 2 ? 9 : 33;
  g.Points.assign(static_cast<size_t>(g.N) * g.M, Dbl3D{0, 0, 0});
  const double a = s.R1 / 128, b = s.R2 / 128, c = 0.9921875 - (a + b);
  const int32_t t = Wrap(int64_t{s.Type} + 1);
  const int32_t w = Wrap(int64_t{t} * s.Count - 1);
  for (int i = 0; i < g.N - 1; ++i) {
    const double theta = ((double)t * TwoPi) / (g.N - 1) * i;
    const double psi = ((double)w * TwoPi) / (g.N - 1) * i;
    const Row r{theta, c + a * Sin(psi), a * Cos(psi), b};
    auto set = [&](int j, Dbl3D p) { g.Points[static_cast<size_t>(i) * g.M + j] = p; };
    if (s.Columns >= 3 && s.Columns <= 8) {
      const int sides = s.Columns;
      const int l = g.M == 9 ? 3 : g.M == 17 ? 4 : 5;
      const double turn = (double)Wrap(int64_t{i} * s.Twist) / (g.N - 1);
      int j = 0;
      for (int k = 0; k < sides; ++k) {
        const Dbl3D v0 = Point(r, ((double)k / sides + turn) * TwoPi);
        const Dbl3D v1 = Point(r, ((double)(k + 1) / sides + turn) * TwoPi);
        const int n = Sides(l, sides, k);
        for (int m = 0; m < n; ++m, ++j) {
          if (mask != nullptr && mask[i * 257 + j] != 0) {
            set(j, old[i * 257 + j]);
          } else if (s.Crystallized) {
            set(j, v0);
          } else {
            const double p = n - m, q = m;
            set(j, Dbl3D{(p * v0.X + q * v1.X) / n, (p * v0.Y + q * v1.Y) / n, (p * v0.Z + q * v1.Z) / n});
          }
        }
      }
    } else {
      for (int j = 0; j < g.M - 1; ++j) set(j, Point(r, (j * TwoPi) / (g.M - 1)));
    }
    set(g.M - 1, g.At(i, 0));
  }
  for (int j = 0; j < g.M; ++j) g.Points[static_cast<size_t>(g.N - 1) * g.M + j] = g.At(0, j);
  return g;
}

inline bool SameBits(const Dbl3D& a, const Dbl3D& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace reference
