// Sin and Cos: the fast path in double-double arithmetic for the arguments
// the settings produce, with a rounding test on its error bound, and the
// multi-word path where that test cannot decide or the argument is large.
//
// Fast path, for 2^-27 <= x < 2^34 (x > 0; the sign is handled outside):
// 1. t = x / (2 pi) modulo 1 as a 192-bit fixed-point fraction, from x's
//    53-bit significand times the first 192 bits of 1 / (2 pi) (integer
//    arithmetic, exact but for the truncated constant: error below 2^-158).
//    The closest any double below 2^34 comes to a multiple of pi / 2 is
//    about 2^-62 (tests/TrigHardCases.cpp finds it), so t keeps at least
//    94 significant bits of the distance even there.
// 2. t = (index + u) / 1024 with index = round(1024 t): x is 2 pi index / 1024
//    (a quadrant and a table angle within it) plus b = 2 pi u / 1024,
//    |b| <= pi / 1024, as a double-double.
// 3. sin and cos of the table angle a come from a table of double-doubles;
//    sin(a + b) = S + C b + S (cos b - 1) + C (sin b - b), and likewise for
//    the cosine, with the large products exact (Dekker's product, no fused
//    multiply-add), cos b - 1 to a double-double and sin b - b, at most
//    2^-19.3 |b|, to a double.
// 4. Error below 2^-68 of the result: sin b - b is within 2^-50.7 of itself
//    (|b|^3 / 6 2^-50.7 <= 2^-70 |b|), the sum of the small terms rounds
//    within 2^-72, everything else is near 2^-100, and the result is never
//    below |b| (the table angle is 0 or at least twice |b|). The rounding
//    test uses twice that bound: if the result plus and minus the bound
//    round to the same double, that double is the correctly rounded one.
#include "surface/Trig.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "surface/TrigPaths.h"
#include "surface/TrigTables.h"

namespace trig {
namespace {

using u128 = unsigned __int128;

struct DoubleDouble {
  double Hi;
  double Lo;
};

// a * b exactly, by Dekker's splitting.
inline DoubleDouble TwoProduct(double a, double b) {
  constexpr double splitter = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ca = splitter * a;
  const double ah = ca - (ca - a);
  const double al = a - ah;
  const double cb = splitter * b;
  const double bh = cb - (cb - b);
  const double bl = b - bh;
  const double e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  return {p, e};
}

// a + b exactly, for a = 0 or |a| >= |b|.
inline DoubleDouble FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// 2^k for the normal range.
inline double PowerOfTwo(int k) { return std::bit_cast<double>(static_cast<uint64_t>(1023 + k) << 52); }

struct Reduced {
  int Index;  // x = 2 pi (Index / 1024 + whole turns) + b
  double Bh;
  double Bl;
};

Reduced Reduce(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int shift = 1075 - static_cast<int>(bits >> 52);  // x = significand 2^-shift, shift 19 to 79
  // P = significand times the first 192 bits of 1 / (2 pi): 256 bits.
  const u128 t2 = static_cast<u128>(significand) * InvTwoPiWords[2];
  const u128 t1 = static_cast<u128>(significand) * InvTwoPiWords[1];
  const u128 t0 = static_cast<u128>(significand) * InvTwoPiWords[0];
  uint64_t p[5];
  p[0] = static_cast<uint64_t>(t2);
  u128 carry = (t2 >> 64) + static_cast<uint64_t>(t1);
  p[1] = static_cast<uint64_t>(carry);
  carry = (carry >> 64) + (t1 >> 64) + static_cast<uint64_t>(t0);
  p[2] = static_cast<uint64_t>(carry);
  p[3] = static_cast<uint64_t>((carry >> 64) + (t0 >> 64));
  p[4] = 0;
  // t = P 2^-(192 + shift); its fraction in 192 bits is (P >> shift) mod 2^192.
  const int w = shift / 64;
  const int s = shift % 64;
  uint64_t f[3];
  for (int k = 0; k < 3; ++k) f[k] = static_cast<uint64_t>(((static_cast<u128>(p[k + w + 1]) << 64) | p[k + w]) >> s);
  // index = round(1024 t); u = 1024 t - index in [-1/2, 1/2], scaled by 2^182.
  const uint64_t rounded = (f[2] >> 54) + ((f[2] >> 53) & 1);
  const auto top = static_cast<int64_t>(f[2] - (rounded << 54));
  const bool negative = top < 0;
  uint64_t a2 = static_cast<uint64_t>(top), a1 = f[1], a0 = f[0];
  if (negative) {  // the magnitude, negating all 192 bits
    a0 = ~a0 + 1;
    a1 = ~a1 + (a0 == 0 ? 1 : 0);
    a2 = ~a2 + (a0 == 0 && a1 == 0 ? 1 : 0);
  }
  // The magnitude's leading 128 bits, and the place of its leading bit.
  u128 lead;
  int msb;
  if (a2 != 0) {
    const int lz = std::countl_zero(a2);
    lead = ((static_cast<u128>(a2) << 64 | a1) << lz) | (lz == 0 ? 0 : a0 >> (64 - lz));
    msb = 191 - lz;
  } else if (a1 != 0) {
    const int lz = std::countl_zero(a1);
    lead = (static_cast<u128>(a1) << 64 | a0) << lz;
    msb = 127 - lz;
  } else if (a0 != 0) {
    const int lz = std::countl_zero(a0);
    lead = static_cast<u128>(a0) << (64 + lz);
    msb = 63 - lz;
  } else {
    return {static_cast<int>(rounded & 1023), 0.0, 0.0};
  }
  const auto high = static_cast<uint64_t>(lead >> 64);
  const auto low = static_cast<uint64_t>(lead);
  // u = t - index / 1024 in turns: its leading 53 bits exactly, the next
  // 63 rounded to a double.
  const double uh = static_cast<double>(high >> 11) * PowerOfTwo(msb - 244);
  const double ul = static_cast<double>(static_cast<int64_t>(((high & 0x7ff) << 52) | (low >> 12))) * PowerOfTwo(msb - 307);
  DoubleDouble b = TwoProduct(uh, TwoPiHi);
  b.Lo += uh * TwoPiLo + ul * TwoPiHi;
  if (negative) b = {-b.Hi, -b.Lo};
  return {static_cast<int>(rounded & 1023), b.Hi, b.Lo};
}

// cos b - 1 as a double-double and sin b - b as a double.
struct SmallAngle {
  double CosMinusOneHi;
  double CosMinusOneLo;
  double SinMinusB;
};

inline SmallAngle Expand(double bh, double bl) {
  DoubleDouble b2 = TwoProduct(bh, bh);
  b2.Lo += 2 * bh * bl;
  const double b2h = b2.Hi;
  SmallAngle e;
  e.CosMinusOneHi = -0.5 * b2h;
  e.CosMinusOneLo = -0.5 * b2.Lo + (b2h * b2h) * (1.0 / 24 - b2h * (1.0 / 720));
  e.SinMinusB = (bh * b2h) * (-1.0 / 6 + b2h * (1.0 / 120 - b2h * (1.0 / 5040))) - 0.5 * b2h * bl;
  return e;
}

// sin(a + b) for the table angle a = 2 pi j / 1024 (j 0 to 255).
DoubleDouble SinOfSum(int j, double bh, double bl) {
  const double* row = AngleTable[j];
  const double sh = row[0], sl = row[1], ch = row[2], cl = row[3];
  const SmallAngle e = Expand(bh, bl);
  DoubleDouble cb = TwoProduct(ch, bh);  // C b
  cb.Lo += ch * bl + cl * bh;
  DoubleDouble sc = TwoProduct(sh, e.CosMinusOneHi);  // S (cos b - 1)
  sc.Lo += sh * e.CosMinusOneLo + sl * e.CosMinusOneHi;
  const DoubleDouble s1 = FastTwoSum(sh, cb.Hi);
  const DoubleDouble s2 = FastTwoSum(s1.Hi, sc.Hi);
  const double lo = s1.Lo + s2.Lo + cb.Lo + sc.Lo + sl + ch * e.SinMinusB;
  return FastTwoSum(s2.Hi, lo);
}

// cos(a + b) for the table angle a = 2 pi j / 1024 (j 0 to 255).
DoubleDouble CosOfSum(int j, double bh, double bl) {
  const double* row = AngleTable[j];
  const double sh = row[0], sl = row[1], ch = row[2], cl = row[3];
  const SmallAngle e = Expand(bh, bl);
  DoubleDouble sb = TwoProduct(sh, bh);  // S b
  sb.Lo += sh * bl + sl * bh;
  DoubleDouble cc = TwoProduct(ch, e.CosMinusOneHi);  // C (cos b - 1)
  cc.Lo += ch * e.CosMinusOneLo + cl * e.CosMinusOneHi;
  const DoubleDouble s1 = FastTwoSum(ch, -sb.Hi);
  const DoubleDouble s2 = FastTwoSum(s1.Hi, cc.Hi);
  const double lo = s1.Lo + s2.Lo - sb.Lo + cc.Lo + cl - sh * e.SinMinusB;
  return FastTwoSum(s2.Hi, lo);
}

// sin(x + quarter pi / 2) for x > 0 in the fast range, rounded if the
// error bound allows.
QuickResult Quick(double x, int quarter) {
  const Reduced r = Reduce(x);
  const int quadrant = ((r.Index >> 8) + quarter) & 3;
  const int j = r.Index & 255;
  DoubleDouble y = (quadrant & 1) == 0 ? SinOfSum(j, r.Bh, r.Bl) : CosOfSum(j, r.Bh, r.Bl);
  if (quadrant >= 2) y = {-y.Hi, -y.Lo};
  const double bound = std::fabs(y.Hi) * (2 * QuickErrorBound);
  const double lower = y.Hi + (y.Lo - bound);
  const double upper = y.Hi + (y.Lo + bound);
  return {y.Hi, y.Lo, lower, lower == upper};
}

}  // namespace

QuickResult QuickSin(double x) {
  const QuickResult r = Quick(std::fabs(x), 0);
  return x < 0 ? QuickResult{-r.Hi, -r.Lo, -r.Rounded, r.Decided} : r;
}

QuickResult QuickCos(double x) { return Quick(std::fabs(x), 1); }

}  // namespace trig

double Sin(double x) {
  const double ax = std::fabs(x);
  if (ax < 0x1p-26) return x;  // sin x = x - x^3/6 rounds to x; keeps -0
  if (!(ax < 0x1p34)) return ax <= 0x1.fffffffffffffp1023 ? trig::SlowSin(x) : x - x;  // NaN for NaN and infinities
  const trig::QuickResult r = trig::QuickSin(x);
  return r.Decided ? r.Rounded : trig::SlowSin(x);
}

double Cos(double x) {
  const double ax = std::fabs(x);
  if (ax < 0x1p-27) return 1.0;  // cos x = 1 - x^2/2 rounds to 1
  if (!(ax < 0x1p34)) return ax <= 0x1.fffffffffffffp1023 ? trig::SlowCos(x) : x - x;
  const trig::QuickResult r = trig::QuickCos(x);
  return r.Decided ? r.Rounded : trig::SlowCos(x);
}
