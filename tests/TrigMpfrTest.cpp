// Sin, Cos and SinCos are correct under round-to-nearest with subnormals
// kept, the default floating-point state these tests run in: they need it.
// A host thread in another state is the export's to handle
// (tests/HostFloatingPointTest.cpp).
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <initializer_list>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "surface/Trig.h"
#include "surface/TrigPaths.h"
#include "surface/TrigTables.h"
#include "tests/MpfrTrig.h"
#include "tests/TrigWorstCases.h"

namespace {

constexpr double TwoPi = 6.283185307179586;

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

// Every angle against MPFR, Sin, Cos and SinCos; a failure names the first few.
void ExpectCorrectlyRounded(const std::vector<double>& angles) {
  int failures = 0;
  for (const double x : angles) {
    const double s = Sin(x), c = Cos(x);
    double sine, cosine;
    SinCos(x, sine, cosine);
    if (Bits(s) == Bits(mpfr_trig::Sin(x)) && Bits(c) == Bits(mpfr_trig::Cos(x)) && Bits(sine) == Bits(s) &&
        Bits(cosine) == Bits(c))
      continue;
    if (++failures <= 5)
      ADD_FAILURE() << std::hexfloat << "x = " << x << ": " << s << " " << c << " against " << mpfr_trig::Sin(x)
                    << " " << mpfr_trig::Cos(x);
  }
  EXPECT_EQ(failures, 0) << "of " << angles.size();
}

// 64 bits of value * 2^(64 (k + 1)) modulo 1 from MPFR, value in [0, 1).
uint64_t Word(mpfr_t value, int k) {
  mpfr_t w;
  mpfr_init2(w, 4000);
  mpfr_mul_2ui(w, value, 64 * (k + 1), MPFR_RNDN);
  mpfr_floor(w, w);
  mpfr_t high;
  mpfr_init2(high, 4000);
  mpfr_div_2ui(high, w, 64, MPFR_RNDN);
  mpfr_floor(high, high);
  mpfr_mul_2ui(high, high, 64, MPFR_RNDN);
  mpfr_sub(w, w, high, MPFR_RNDN);
  const uint64_t r = mpfr_get_ui(w, MPFR_RNDN);
  mpfr_clear(w);
  mpfr_clear(high);
  return r;
}

TEST(TrigMpfr, TablesHoldTheirConstants) {
  mpfr_t v, t;
  mpfr_init2(v, 4000);
  mpfr_init2(t, 4000);
  mpfr_const_pi(v, MPFR_RNDN);
  mpfr_mul_2ui(v, v, 1, MPFR_RNDN);
  mpfr_ui_div(v, 1, v, MPFR_RNDN);  // 1 / (2 pi)
  for (int k = 0; k < 40; ++k) EXPECT_EQ(trig::InvTwoPiWords[k], Word(v, k)) << k;
  for (int s = 19; s <= 79; ++s) {
    mpfr_div_2ui(t, v, s, MPFR_RNDN);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(trig::ScaledInvTwoPi[s - 19][k], Word(t, k)) << s << " " << k;
  }
  mpfr_const_pi(t, MPFR_RNDN);
  mpfr_div_2ui(t, t, 1, MPFR_RNDN);
  mpfr_sub_ui(t, t, 1, MPFR_RNDN);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(trig::HalfPiMinusOneWords[k], Word(t, k)) << k;
  // Double-doubles: the high part rounds the value, the low part the rest.
  auto expectDoubleDouble = [&](mpfr_t value, double hi, double lo) {
    mpfr_t rest;
    mpfr_init2(rest, 4000);
    EXPECT_EQ(Bits(hi), Bits(mpfr_get_d(value, MPFR_RNDN)));
    mpfr_sub_d(rest, value, hi, MPFR_RNDN);
    EXPECT_EQ(Bits(lo), Bits(mpfr_get_d(rest, MPFR_RNDN)));
    mpfr_clear(rest);
  };
  mpfr_const_pi(t, MPFR_RNDN);
  mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
  expectDoubleDouble(t, trig::TwoPiHi, trig::TwoPiLo);
  mpfr_t angle, f;
  mpfr_init2(angle, 4000);
  mpfr_init2(f, 4000);
  for (int j = 0; j < 512; ++j) {
    mpfr_mul_ui(angle, t, j, MPFR_RNDN);
    mpfr_div_ui(angle, angle, 2048, MPFR_RNDN);
    mpfr_sin(f, angle, MPFR_RNDN);
    expectDoubleDouble(f, trig::AngleTable[j][0], trig::AngleTable[j][1]);
    mpfr_cos(f, angle, MPFR_RNDN);
    expectDoubleDouble(f, trig::AngleTable[j][2], trig::AngleTable[j][3]);
  }
  // The step's parts: the first ones of 33 significant bits, the sums within
  // their stated distance of the step.
  for (const double part : {trig::StepHi, trig::StepMid, trig::StepLoHi})
    EXPECT_EQ(Bits(part) & ((uint64_t{1} << 20) - 1), 0u) << std::hexfloat << part;
  auto stepMissing = [&](std::initializer_list<double> parts) {
    mpfr_div_ui(f, t, 2048, MPFR_RNDN);
    for (const double part : parts) mpfr_sub_d(f, f, part, MPFR_RNDN);
    return std::log2(std::fabs(mpfr_get_d(f, MPFR_RNDN)));
  };
  EXPECT_LT(stepMissing({trig::StepHi, trig::StepMid, trig::StepLo}), -131);
  EXPECT_LT(stepMissing({trig::StepHi, trig::StepMid, trig::StepLoHi, trig::StepTail}), -168);
  mpfr_clears(v, t, angle, f, static_cast<mpfr_ptr>(nullptr));
}

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The angles the sweep forms: section angles j 2 pi / (M - 1); ring and
// winding angles i dTheta for turn and winding counts up to the 32-bit
// limits; polygon corners (k / s + t) 2 pi with twists.
TEST(TrigMpfr, GridAnglesCorrectlyRounded) {
  std::vector<double> angles;
  const int grids[3][2] = {{33, 33}, {65, 17}, {129, 9}};
  const int32_t counts[] = {0, 1, 2, 3, 5, 7, 10, 64, 100, 1000, 65535, 99991, 1 << 20, 123456789, INT_MAX - 1,
                            INT_MAX, INT_MIN, INT_MIN + 1, -1, -2, -3, -1000, -77777777};
  const int32_t twists[] = {0, 1, 2, 3, -1, -5, 1000003, INT_MAX, INT_MIN};
  for (const auto& grid : grids) {
    const int rows = grid[0], columns = grid[1];
    for (int j = 0; j < columns - 1; ++j) angles.push_back((j * TwoPi) / (columns - 1));
    for (const int32_t count : counts) {
      const double step = (static_cast<double>(count) * TwoPi) / (rows - 1);
      for (int i = 0; i < rows - 1; ++i) angles.push_back(step * i);
    }
    for (int sides = 3; sides <= 8; ++sides)
      for (const int32_t twist : twists)
        for (int i = 0; i < rows - 1; ++i) {
          const double t = static_cast<double>(Wrap(int64_t{i} * twist)) / (rows - 1);
          for (int k = 0; k <= sides; ++k) angles.push_back((static_cast<double>(k) / sides + t) * TwoPi);
        }
  }
  ExpectCorrectlyRounded(angles);
}

// Random arguments: log-uniform and uniform in the fast range, log-uniform
// beyond it, both signs; and neighbours of the fast range's ends and of the
// limit of its first-quadrant path.
TEST(TrigMpfr, RandomArgumentsCorrectlyRounded) {
  std::mt19937_64 random(20261214);
  std::vector<double> angles;
  for (int n = 0; n < 150000; ++n) {
    const double unit = std::generate_canonical<double, 64>(random);
    const double x = n % 3 == 0 ? std::exp2(-30 + unit * 64) : n % 3 == 1 ? unit * 0x1p34 : std::exp2(34 + unit * 989);
    angles.push_back((n & 4) != 0 ? -x : x);
  }
  for (const double edge : {0x1p-27, 0x1p-26, trig::FirstQuadrantLimit, 0x1p34}) {
    double below = edge, above = edge;
    for (int n = 0; n < 200; ++n) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, INFINITY);
      angles.insert(angles.end(), {below, above});
    }
  }
  ExpectCorrectlyRounded(angles);
}

// Around every multiple of pi / 2 below the quick reduction's limit: the
// nearest doubles, on both sides, and doubles about 2^-32 away, where the
// reduction takes the step's fourth part.
TEST(TrigMpfr, NearQuarterTurnsCorrectlyRounded) {
  std::vector<double> angles;
  mpfr_t m;
  mpfr_init2(m, 300);
  for (unsigned n = 1; n * 1.5707963267948966 < 2048; ++n) {
    mpfr_const_pi(m, MPFR_RNDN);
    mpfr_mul_ui(m, m, n, MPFR_RNDN);
    mpfr_div_2ui(m, m, 1, MPFR_RNDN);
    const double nearest = mpfr_get_d(m, MPFR_RNDN);
    double below = nearest, above = nearest;
    angles.push_back(nearest);
    for (int k = 0; k < 16; ++k) {
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, INFINITY);
      angles.insert(angles.end(), {below, above, -below});
    }
    for (const double offset : {0x1p-32, 0x1.0000001p-32, 0x0.fffffffp-32, 0x1p-33})
      angles.insert(angles.end(), {nearest + offset, nearest - offset});
  }
  mpfr_clear(m);
  ExpectCorrectlyRounded(angles);
}

// The published worst cases, every one, both signs.
TEST(TrigMpfr, PublishedWorstCasesCorrectlyRounded) {
  const std::vector<double> angles = trig_worst_cases::Read(VELORN_TRIG_WORST_CASES);
  EXPECT_GT(angles.size(), 2u * 81500);
  ExpectCorrectlyRounded(angles);
}

// The bounds the fast path's rounding tests rely on, the exact evaluation's
// and the rough one's, where they are tightest: near multiples of pi / 2
// and of the table's angles, on both sides of the small arguments' limit,
// and at random.
TEST(TrigMpfr, FastPathWithinItsErrorBounds) {
  std::mt19937_64 random(7);
  std::vector<double> angles;
  for (int n = 0; n < 40000; ++n) {
    const double unit = std::generate_canonical<double, 64>(random);
    // Table angle (j + 1/2) 2 pi / 2048 gives |b| at its largest; j 2 pi / 2048 near 0.
    const double j = std::floor(unit * 2048 * 64);
    double x = (n & 1) != 0 ? (j + 0.5) * (TwoPi / 2048) : j * (TwoPi / 2048);
    if (n % 5 == 0) x = std::exp2(-27 + 61 * unit);
    if (n % 7 == 0) x = std::nextafter(std::floor(unit * 1400) * (TwoPi / 4), n % 3 == 0 ? 0.0 : 1e9);
    if (n % 11 == 0) x = 2048 * (1 + (unit - 0.5) * 0x1p-20);
    if (x >= 0x1p-26) angles.push_back(x);
  }
  double worst = 0, worstRough = 0;
  for (const double x : angles) {
    const trig::QuickResult s = trig::QuickSin(x), c = trig::QuickCos(x);
    worst = std::fmax(worst, mpfr_trig::RelativeError(x, false, s.Hi, s.Lo));
    worst = std::fmax(worst, mpfr_trig::RelativeError(x, true, c.Hi, c.Lo));
    const trig::RoughResult rs = trig::RoughSin(x), rc = trig::RoughCos(x);
    // The error as a share of the bound.
    worstRough = std::fmax(worstRough, mpfr_trig::RelativeError(x, false, rs.Hi, rs.Lo) * std::fabs(rs.Hi) / rs.Bound);
    worstRough = std::fmax(worstRough, mpfr_trig::RelativeError(x, true, rc.Hi, rc.Lo) * std::fabs(rc.Hi) / rc.Bound);
  }
  EXPECT_LE(worst, trig::QuickErrorBound) << "2^" << std::log2(worst);
  EXPECT_LE(worstRough, 1.0);
}

}  // namespace
