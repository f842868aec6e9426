/*
 * Checks SweepRing, which writes a ring's point grid, its row and column counts and a result flag
 * into a host buffer. Each result is compared bit for bit with reference::Ring, which evaluates
 * the formulas point by point. HostBuffer fills the buffer with a pattern first, so the tests can
 * confirm the grid closes on itself and no byte outside the flag, the counts and the used grid
 * changes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "surface/SweepRing.h"
#include "tests/ReferenceRing.h"
#include "tests/ShapeBufferFixture.h"

namespace {

TEST(SweepRing, DefaultsGiveTheStatedPoints) {
  HostBuffer host;
  SweepRing(RingSettings{}, host.Data());
  EXPECT_EQ(ShapeGetResultFlag(host.Data()), 1);
  EXPECT_EQ(ShapeGetRowCount(host.Data()), 33);
  EXPECT_EQ(ShapeGetColumnCount(host.Data()), 33);
  const Dbl3D p00 = host.At(0, 0);
  EXPECT_EQ(p00.X, 0.0);
  // At row 0 and column 0 every angle is zero, so X = 0, Y = c = 0.9921875 - (a + b) and Z = a +
  // b. Y + Z here is 0.9921875, so a + b = 0.234375.
  EXPECT_EQ(p00.Y, 0.7578125);
  EXPECT_EQ(p00.Z, 0.234375);
  const Dbl3D p01 = host.At(0, 1);
  EXPECT_EQ(p01.X, 0.0);
  EXPECT_NEAR(p01.Y, 0.7730539314, 5e-11);
  EXPECT_NEAR(p01.Z, 0.23287385, 5e-9);
  const Dbl3D p10 = host.At(1, 0);
  EXPECT_NEAR(p10.X, 0.1537887962, 5e-11);
  EXPECT_NEAR(p10.Y, 0.7731484885, 5e-11);
  EXPECT_NEAR(p10.Z, 0.2313727001, 5e-11);
}

// Sets only the five fields named here and leaves every other RingSettings field at its default.
RingSettings With(int32_t type, int32_t aspect, int32_t count, double r1, double r2) {
  RingSettings s;
  s.Type = type, s.AspectRate = aspect, s.Count = count, s.R1 = r1, s.R2 = r2;
  return s;
}

// Every grid, turn and winding count (32-bit extremes included) and radii
// that cross the axis or mirror the tube: bit for bit against the formulas,
// closed in both directions, nothing else touched.
TEST(SweepRing, CircleMatchesTheFormulasBitForBit) {
  // Aspect rates 0, 7 and -1 all take the 33 by 33 grid. The INT_MAX and INT_MIN values check that
  // Type + 1 and t * Count - 1 wrap in 32 bits. R1 and R2 of 100 and 60 make c negative so the
  // ring crosses the axis, and negative radii mirror the tube.
  const RingSettings cases[] = {
      With(0, 0, 2, 20, 10),        With(0, 1, 2, 20, 10),       With(0, 2, 2, 20, 10),
      With(0, 7, 2, 20, 10),        With(0, -1, 2, 20, 10),      With(1, 0, 3, 30, 15),
      With(2, 1, 5, 12.5, 3.25),    With(-1, 0, 2, 20, 10),      With(-2, 2, 7, 20, 10),
      With(INT_MAX, 0, 2, 20, 10),  With(INT_MIN, 1, 2, 20, 10), With(3, 0, INT_MAX, 20, 10),
      With(INT_MAX, 2, INT_MAX, 20, 10), With(-7, 0, INT_MIN, 20, 10), With(0, 0, 0, 0, 0),
      With(0, 0, 2, 100, 60),       With(0, 0, 2, -20, -10),     With(5, 1, -3, 1e300, 1e-300),
  };
  for (const RingSettings& s : cases) {
    HostBuffer host;
    SweepRing(s, host.Data());
    const reference::Grid want = reference::Ring(s);
    SCOPED_TRACE(testing::Message() << "Type " << s.Type << " AspectRate " << s.AspectRate << " Count " << s.Count
                                    << " R1 " << s.R1 << " R2 " << s.R2);
    ASSERT_EQ(ShapeGetRowCount(host.Data()), want.N);
    ASSERT_EQ(ShapeGetColumnCount(host.Data()), want.M);
    EXPECT_EQ(host.Mismatches(want), 0);
    // Closure: the last column repeats the first, and the last row repeats row 0.
    for (int i = 0; i < want.N; ++i) EXPECT_TRUE(reference::SameBits(host.At(i, want.M - 1), host.At(i, 0)));
    for (int j = 0; j < want.M; ++j) EXPECT_TRUE(reference::SameBits(host.At(want.N - 1, j), host.At(0, j)));
    EXPECT_EQ(host.ChangedOutsideGrid(want.N, want.M), 0u);
  }
}

TEST(SweepRing, AspectRate2StepsByA128thOfATurn) {
  HostBuffer host;
  SweepRing(With(0, 2, 2, 20, 10), host.Data());
  EXPECT_EQ(ShapeGetRowCount(host.Data()), 129);
  EXPECT_EQ(ShapeGetColumnCount(host.Data()), 9);
  // Row 1 at theta = 2 pi / 128: X / Y of any point is tan(theta).
  const Dbl3D p = host.At(1, 0);
  // With Type 0, t = 1 and N - 1 = 128, so row 1 sits at theta = 2 pi / 128. X / Y = sin(theta) /
  // cos(theta) for every point of the row.
  EXPECT_NEAR(p.X / p.Y, std::tan(6.283185307179586 / 128), 1e-15);
}

TEST(SweepRing, CircleOverwritesKeptPoints) {
  HostBuffer host;
  for (int i = 0; i < 257; ++i)
    for (int j = 0; j < 257; ++j) host.SetKeep(i, j, 1);
  SweepRing(RingSettings{}, host.Data());
  // The reference is built without a mask, so a match shows the sweep overwrote every kept point.
  EXPECT_EQ(host.Mismatches(reference::Ring(RingSettings{})), 0);
}

TEST(SweepRing, StaysWithinTheOuterRadius) {
  HostBuffer host;
  const RingSettings s = With(3, 0, 5, 60, 67);
  SweepRing(s, host.Data());
  // a + b = 127/128 = 0.9921875, so c = 0 and rho = a sin psi + b sin phi never exceeds the outer
  // radius. The tolerance of 1e-15 allows for rounding.
  const double a = 60.0 / 128, b = 67.0 / 128;
  for (int i = 0; i < 33; ++i)
    for (int j = 0; j < 33; ++j) {
      const Dbl3D p = host.At(i, j);
      EXPECT_LE(std::hypot(p.X, p.Y), 0.9921875 + 1e-15);
      EXPECT_LE(std::fabs(p.Z), a + b + 1e-15);
    }
}

}  // namespace
