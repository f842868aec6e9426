#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "surface/SweepRing.h"
#include "tests/ReferenceRing.h"
#include "tests/ShapeBufferFixture.h"

namespace {

constexpr double TwoPi = 6.283185307179586;

RingSettings Polygon(int aspect, int sides, bool crystallized, int twist = 0) {
  RingSettings s;
  s.AspectRate = aspect, s.Columns = sides, s.Crystallized = crystallized, s.Twist = twist;
  return s;
}

// Corner k of row 0 of the default ring, from the formulas: theta = 0 puts
// the section in the plane X = 0.
Dbl3D RowZeroCorner(int k, int sides) {
  const double a = 20.0 / 128, b = 10.0 / 128, c = 0.9921875 - (a + b);
  const double phi = ((double)k / sides + 0.0) * TwoPi;
  const double rho = (c + a * Sin(0.0)) + b * Sin(phi);
  return Dbl3D{rho * Sin(0.0), rho * Cos(0.0), a * Cos(0.0) + b * Cos(phi)};
}

const int Expected[3][6][8] = {
    {{2, 4, 2}, {2, 2, 2, 2}, {2, 1, 2, 1, 2}, {1, 2, 1, 1, 2, 1}, {1, 1, 1, 2, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
    {{6, 4, 6}, {4, 4, 4, 4}, {4, 2, 4, 2, 4}, {2, 4, 2, 2, 4, 2}, {2, 2, 2, 4, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2}},
    {{12, 8, 12}, {8, 8, 8, 8}, {8, 4, 8, 4, 8}, {4, 8, 4, 4, 8, 4}, {4, 4, 4, 8, 4, 4, 4}, {4, 4, 4, 4, 4, 4, 4, 4}},
};

// Every grid width and side count, crystallized and not: the first point of
// each side is its corner where the table puts it, crystallized sides repeat
// it, straight sides run evenly to the next corner, and the whole grid
// agrees with the formulas bit for bit.
TEST(PolygonSection, SidesFollowTheTableOnEveryGrid) {
  const int aspects[] = {2, 1, 0};  // M = 9, 17, 33: L = 3, 4, 5
  for (int l = 0; l < 3; ++l) {
    for (int sides = 3; sides <= 8; ++sides) {
      for (bool crystallized : {true, false}) {
        const RingSettings s = Polygon(aspects[l], sides, crystallized);
        SCOPED_TRACE(testing::Message() << "M " << (8 << l) + 1 << " sides " << sides << " crystallized " << crystallized);
        HostBuffer host;
        SweepRing(s, host.Data());
        int j = 0;
        for (int k = 0; k < sides; ++k) {
          const Dbl3D v0 = RowZeroCorner(k, sides), v1 = RowZeroCorner(k + 1, sides);
          const int n = Expected[l][sides - 3][k];
          // n * V / n is V exactly when n is a power of two.
          if (crystallized || (n & (n - 1)) == 0) {
            EXPECT_TRUE(reference::SameBits(host.At(0, j), v0)) << "side " << k << " starts at column " << j;
          }
          for (int m = 0; m < n; ++m) {
            const Dbl3D p = host.At(0, j + m);
            if (crystallized) {
              EXPECT_TRUE(reference::SameBits(p, v0));
            } else {
              const double f = (double)m / n;
              EXPECT_NEAR(p.Y, v0.Y + f * (v1.Y - v0.Y), 1e-15);
              EXPECT_NEAR(p.Z, v0.Z + f * (v1.Z - v0.Z), 1e-15);
            }
          }
          j += n;
        }
        EXPECT_EQ(j, (8 << l));
        EXPECT_EQ(host.Mismatches(reference::Ring(s)), 0);
        EXPECT_EQ(host.ChangedOutsideGrid(ShapeGetRowCount(host.Data()), ShapeGetColumnCount(host.Data())), 0u);
      }
    }
  }
}

TEST(PolygonSection, StatedValues) {
  {
    HostBuffer host;  // four crystallized sides on 65 by 17
    SweepRing(Polygon(1, 4, true), host.Data());
    const Dbl3D v[4] = {{0, 0.7578125, 0.234375}, {0, 0.8359375, 0.15625}, {0, 0.7578125, 0.078125}, {0, 0.6796875, 0.15625}};
    for (int j = 0; j < 16; ++j) {
      EXPECT_NEAR(host.At(0, j).X, v[j / 4].X, 1e-16) << j;
      EXPECT_NEAR(host.At(0, j).Y, v[j / 4].Y, 1e-16) << j;
      EXPECT_NEAR(host.At(0, j).Z, v[j / 4].Z, 1e-16) << j;
    }
    EXPECT_TRUE(reference::SameBits(host.At(0, 16), host.At(0, 0)));
  }
  {
    HostBuffer host;  // three straight sides on 33 by 33
    SweepRing(Polygon(0, 3, false), host.Data());
    EXPECT_NEAR(host.At(0, 12).Y, 0.8254707347, 5e-11);
    EXPECT_NEAR(host.At(0, 12).Z, 0.1171875, 1e-16);
    EXPECT_TRUE(reference::SameBits(host.At(0, 12), RowZeroCorner(1, 3)));
    EXPECT_NEAR(host.At(0, 6).Y, 0.7916416173, 5e-11);
    EXPECT_NEAR(host.At(0, 6).Z, 0.17578125, 1e-16);
    EXPECT_NEAR(host.At(0, 20).Y, RowZeroCorner(2, 3).Y, 1e-16);
    EXPECT_NEAR(host.At(0, 20).Z, RowZeroCorner(2, 3).Z, 1e-16);
  }
}

TEST(PolygonSection, TwistTurnsHalfWayAtTheMiddleRow) {
  for (int aspect : {0, 1, 2}) {
    const RingSettings s = Polygon(aspect, 4, true, 1);
    HostBuffer twisted, straight;
    SweepRing(s, twisted.Data());
    SweepRing(Polygon(aspect, 4, true, 0), straight.Data());
    const int n = ShapeGetRowCount(twisted.Data()), m = ShapeGetColumnCount(twisted.Data());
    const int mid = (n - 1) / 2, quarter = (m - 1) / 4;
    // Half a turn of a square moves each corner two sides on.
    for (int j = 0; j < m - 1; ++j) {
      const Dbl3D a = twisted.At(mid, j), b = straight.At(mid, (j + 2 * quarter) % (m - 1));
      EXPECT_NEAR(a.X, b.X, 1e-14);
      EXPECT_NEAR(a.Y, b.Y, 1e-14);
      EXPECT_NEAR(a.Z, b.Z, 1e-14);
    }
    EXPECT_EQ(twisted.Mismatches(reference::Ring(s)), 0);
  }
}

TEST(PolygonSection, TwistProductWrapsIn32Bits) {
  for (int32_t twist : {INT_MAX, INT_MIN, INT_MAX / 3, -123456789}) {
    for (bool crystallized : {true, false}) {
      const RingSettings s = Polygon(2, 5, crystallized, twist);
      HostBuffer host;
      SweepRing(s, host.Data());
      EXPECT_EQ(host.Mismatches(reference::Ring(s)), 0) << twist;
    }
  }
  // Row 2 with Twist INT_MAX: 2 * INT_MAX wraps to -2, a turn of -2/128.
  HostBuffer wrapped, plain;
  SweepRing(Polygon(2, 3, true, INT_MAX), wrapped.Data());
  SweepRing(Polygon(2, 3, true, -1), plain.Data());
  EXPECT_TRUE(reference::SameBits(wrapped.At(2, 0), plain.At(2, 0)));
}

TEST(PolygonSection, KeptPointsStayAndTheColumnAdvances) {
  for (bool crystallized : {true, false}) {
    const RingSettings s = Polygon(1, 5, crystallized, 2);
    HostBuffer host;
    host.SetKeep(3, 5, 1);
    host.SetKeep(3, 6, 0xFF);
    host.SetKeep(0, 0, 1);      // kept in column 0 of row 0
    host.SetKeep(7, 16, 1);     // column M - 1: a closing copy
    host.SetKeep(64, 4, 1);     // row N - 1: a closing copy
    host.SetKeep(70, 2, 1);     // beyond the used rows
    const std::vector<uint8_t> mask = host.Mask();
    const std::vector<Dbl3D> old = host.OriginalPoints();
    SweepRing(s, host.Data());
    EXPECT_TRUE(reference::SameBits(host.At(3, 5), host.OriginalAt(3, 5)));
    EXPECT_TRUE(reference::SameBits(host.At(3, 6), host.OriginalAt(3, 6)));
    EXPECT_FALSE(reference::SameBits(host.At(3, 7), host.OriginalAt(3, 7)));
    // Column 0's old value is copied to column M - 1 and row N - 1.
    EXPECT_TRUE(reference::SameBits(host.At(0, 0), host.OriginalAt(0, 0)));
    EXPECT_TRUE(reference::SameBits(host.At(0, 16), host.OriginalAt(0, 0)));
    EXPECT_TRUE(reference::SameBits(host.At(64, 0), host.OriginalAt(0, 0)));
    EXPECT_TRUE(reference::SameBits(host.At(7, 16), host.At(7, 0)));
    EXPECT_TRUE(reference::SameBits(host.At(64, 4), host.At(0, 4)));
    EXPECT_EQ(host.Mismatches(reference::Ring(s, mask.data(), old.data())), 0);
    EXPECT_EQ(host.ChangedOutsideGrid(65, 17), 0u);
  }
}

TEST(PolygonSection, ColumnsOutsideTheTableDrawTheCircle) {
  HostBuffer circle;
  SweepRing(Polygon(0, 0, true), circle.Data());
  for (int32_t columns : {1, 2, 9, 100, INT_MAX, -1, -4, INT_MIN}) {
    for (int aspect : {0, 2}) {
      HostBuffer host;
      host.SetKeep(1, 1, 1);
      SweepRing(Polygon(aspect, columns, false, 3), host.Data());
      RingSettings asCircle = Polygon(aspect, 0, false, 3);
      EXPECT_EQ(host.Mismatches(reference::Ring(asCircle)), 0) << columns;
      EXPECT_EQ(host.ChangedOutsideGrid(ShapeGetRowCount(host.Data()), ShapeGetColumnCount(host.Data())), 0u);
    }
  }
}

}  // namespace
