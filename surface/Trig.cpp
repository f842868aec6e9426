// Sin and Cos: the fast path in double-double arithmetic for the arguments
// the settings produce, with a rounding test on its error bound, and the
// multi-word path where that test cannot decide or the argument is large.
//
// Fast path, for FastPathLow <= x < FastPathHigh (x > 0; the sign is handled
// outside):
// 1. t = x / (2 pi) modulo 1 as a 192-bit fixed-point fraction: x's 53-bit
//    significand times 2^-e / (2 pi) to 256 bits (a table row for each
//    exponent), in integer arithmetic; error below 2^-190.
// 2. t = (index + u) / 2048 with index = round(2048 t): the quadrant and a
//    table angle a = 2 pi j / 2048 within it, and b = 2 pi u / 2048,
//    |b| <= pi / 2048, as a double-double. u is exact to 2^-117 of a turn,
//    which is far below the result unless a is 0 and u tiny; there (near a
//    multiple of pi / 2) u is taken to its last bit: the closest a double
//    below FastPathHigh comes to a multiple of pi / 2 is about 2^-61
//    (tests/TrigHardCases.cpp), so u keeps over 120 significant bits.
//    Below 2048 an index and b come quicker from subtracting a whole number
//    of table steps in three parts (ReduceSmall), b to within 2^-111, and
//    in four near a multiple of pi / 2, b to 2^-79 of itself.
// 3. sin(a + b) = S + C b + S (cos b - 1) + C (sin b - b), and likewise for
//    the cosine, with S and C from a table of double-doubles, C b exact
//    (Dekker's product: no fused multiply-add) and the two small terms,
//    2^-19.7 S and 2^-21.3 C b at most, in doubles.
// 4. Error below 2^-68.7 of the result: cos b - 1 is within 2^-51.2 of
//    itself and its product within 2^-53, against a result at least half of
//    S (2^-69.6); sin b - b within 2^-50.5, against a result at least C b
//    (2^-71.8); the small terms' sum rounds within 2^-70.7; the rest is near
//    2^-100. QuickErrorBound is 2^-68; the rounding test doubles it to cover
//    its own roundings: if the result plus and minus the bound round to the
//    same double, that double is the correctly rounded value.
// 5. Every argument is first evaluated roughly, with C b rounded to a
//    double (saving Dekker's product) and the small terms one order
//    shorter, under a bound that adds that rounding and those terms
//    (RoughErrorBound); the exact evaluation of 3. runs only where the
//    rough result's rounding test cannot decide: about one result in a
//    hundred over arguments of every size, mostly small angles near a table
//    angle close to 0, where C b is large beside the result.
// 6. The common arguments, SineIsX <= |x| < SmallLimit, take one path without
//    branches but the rounding test's: the sine or cosine lane of the rough
//    evaluation picked by the table row's order, the signs of quadrant and
//    argument carried by the table's values; Sin and Cos evaluate the one
//    lane they need, SinCos both and places them by masks. Below 1.5, in the
//    first quadrant, they take the row's values as they stand.
#include "surface/Trig.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  int Index;  // x = 2 pi (Index / 2048 + whole turns) + b
  double Bh;
  double Bl;
};

// The binary exponent of a normal double.
constexpr int Exponent(double x) { return static_cast<int>(std::bit_cast<uint64_t>(x) >> 52) - 1023; }
// ScaledInvTwoPi's rows, one for each exponent of the fast path's range:
// x = significand 2^-shift, shift from FirstRowShift (just below
// FastPathHigh) up.
inline constexpr int FirstRowShift = 52 - (Exponent(FastPathHigh) - 1);
static_assert(std::size(ScaledInvTwoPi) == Exponent(FastPathHigh) - Exponent(FastPathLow),
              "one row of 2^-shift / (2 pi) for each exponent of the fast path");

// The reduction near a multiple of pi / 2 (table angle 0, |u| < 2^-24):
// u = top 2^-64 + f1 2^-128 + f0 2^-192 to its last bit, from its magnitude.
// Apart, so that the common path keeps its registers.
[[gnu::noinline, gnu::cold]] Reduced NearQuadrant(int index, int64_t top, uint64_t f1, uint64_t f0) {
  const bool negative = top < 0;
  uint64_t a2 = static_cast<uint64_t>(top), a1 = f1, a0 = f0;
  if (negative) {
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
    return {index, 0.0, 0.0};
  }
  const auto high = static_cast<uint64_t>(lead >> 64);
  const auto low = static_cast<uint64_t>(lead);
  // u = t - index / 2048 in turns: its leading 53 bits exactly, the next
  // 63 rounded to a double.
  const double uh = static_cast<double>(high >> 11) * PowerOfTwo(msb - 244);
  const double ul = static_cast<double>(static_cast<int64_t>(((high & 0x7ff) << 52) | (low >> 12))) * PowerOfTwo(msb - 307);
  DoubleDouble b = TwoProduct(uh, TwoPiHi);
  b.Lo += uh * TwoPiLo + ul * TwoPiHi;
  if (negative) b = {-b.Hi, -b.Lo};
  return {index, b.Hi, b.Lo};
}


[[gnu::always_inline]] inline Reduced Reduce(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int shift = 1075 - static_cast<int>(bits >> 52);  // x = significand 2^-shift
  // t = significand 2^-shift / (2 pi) modulo 1 in 256 bits; its top 192 are
  // the fraction f2 f1 f0.
  const uint64_t* v = ScaledInvTwoPi[shift - FirstRowShift];
  const u128 p3 = static_cast<u128>(significand) * v[3];
  const u128 p2 = static_cast<u128>(significand) * v[2];
  const u128 p1 = static_cast<u128>(significand) * v[1];
  const uint64_t p0 = significand * v[0];
  u128 carry = (p3 >> 64) + static_cast<uint64_t>(p2);
  const auto f0 = static_cast<uint64_t>(carry);
  carry = (carry >> 64) + (p2 >> 64) + static_cast<uint64_t>(p1);
  const auto f1 = static_cast<uint64_t>(carry);
  const uint64_t f2 = static_cast<uint64_t>(carry >> 64) + static_cast<uint64_t>(p1 >> 64) + p0;
  // index = round(2048 t); u = t - index / 2048 = top 2^-64 + f1 2^-128 + f0 2^-192
  // with |top| <= 2^52.
  const uint64_t rounded = (f2 >> 53) + ((f2 >> 52) & 1);
  const int index = static_cast<int>(rounded & 2047);
  const auto top = static_cast<int64_t>(f2 - (rounded << 53));
  if ((index & 511) != 0 || top >= (int64_t{1} << 40) || top <= -(int64_t{1} << 40)) {
    // u to within 2^-117, which is 2^-77 of u when the table angle is 0 and
    // far below the result otherwise.
    const double uh = static_cast<double>(top) * 0x1p-64;
    const double ul = static_cast<double>(static_cast<int64_t>(f1 >> 11)) * 0x1p-117;
    DoubleDouble b = TwoProduct(uh, TwoPiHi);
    b.Lo += uh * TwoPiLo + ul * TwoPiHi;
    return {index, b.Hi, b.Lo};
  }
  return NearQuadrant(index, top, f1, f0);
}

// a + b exactly.
inline DoubleDouble TwoSum(double a, double b) {
  const double s = a + b;
  const double bv = s - a;
  const double av = s - bv;
  return {s, (a - av) + (b - bv)};
}

// Arguments below SmallLimit, the ring and section angles of most settings:
// x = k step + b with step = 2 pi / 2048 and k = round(x / step) < 2^18.4,
// by subtracting k times the step's three parts. k StepHi and k StepMid
// are exact, and so is r = x - k StepHi (both are multiples of 2^-62 and
// their difference is below 2^-9). r - k StepMid is exact too, as the two
// words of a FastTwoSum: below 2^-22 it is a multiple of 2^-75 (for k > 0,
// x >= step / 2 is a multiple of 2^-62) and fits a double; above, |r| >
// 2^-22.3 exceeds |k StepMid| < 2^-24.5. The low word then takes k StepLo,
// below 2^-59.4, with one rounding of 2^-112.3 at most, and the step's
// missing part is k 2^-131.9: b, as Bh + Bl, is within 2^-111 of its
// value, far below a result of at least 2^-9.4 (table angle not 0) or a
// result near |b| when |b| >= 2^-32. Bl is not normalized (up to 2^-59.4):
// the evaluations take it in products and in b^2 and b^3 to first order,
// which holds for |Bl| below 2^-27 |Bh|, as it is where the result is near
// |b|, and costs far below the result elsewhere. k comes from a rounded
// product, so |b| may exceed half a step by 2^-32.6 of one, which leaves
// every bound below as it is to its stated digits.
//
// Smaller b at table angle 0, x near a multiple of pi / 2 (k = 512 n with
// n >= 1: x > 1.5, a multiple of 2^-52), takes the step's fourth part
// (NearQuarterTurn): x - k StepHi, a multiple of 2^-52, less the exact
// k StepMid, a multiple of 2^-75, is below 2^-31 and so exact; k StepLoHi is
// exact and subtracted exactly; k StepTail, below 2^-90, rounds within
// 2^-143, its sum with the low word within 2^-106 |b| + 2^-143, and the
// step's missing part adds k 2^-168. b is within 2^-140 + 2^-106 |b| of its
// value, and |b| >= 2^-61 (the closest a double below FastPathHigh comes to
// a multiple of pi / 2): b to 2^-79 of itself.
inline constexpr double SmallLimit = 0x1p11;

[[gnu::always_inline]] inline DoubleDouble NearQuarterTurn(double k, double r) {
  const double rm = r - k * StepMid;
  const DoubleDouble rl = TwoSum(rm, -(k * StepLoHi));
  return FastTwoSum(rl.Hi, rl.Lo - k * StepTail);
}

[[gnu::always_inline]] inline Reduced ReduceSmall(double x) {
  constexpr double shifter = 0x1.8p52;  // adding it rounds to a whole number
  const double shifted = x * InvStep + shifter;
  const double k = shifted - shifter;
  const int index = static_cast<int>(std::bit_cast<uint64_t>(shifted) & 2047);
  const double r = x - k * StepHi;
  const DoubleDouble rm = FastTwoSum(r, -(k * StepMid));
  if ((index & 511) == 0 && std::fabs(rm.Hi) < 0x1p-32) [[unlikely]] {
    const DoubleDouble b = NearQuarterTurn(k, r);
    return {index, b.Hi, b.Lo};
  }
  return {index, rm.Hi, rm.Lo - k * StepLo};
}

[[gnu::always_inline]] inline Reduced ReduceAny(double x) { return x < SmallLimit ? ReduceSmall(x) : Reduce(x); }

// cos b - 1 and sin b - b, small beside 1 and b: 2^-19.7 and 2^-21.3 of them;
// the leading terms and the higher ones apart (b^4 beside b^2), for a
// shorter chain: three roundings of about the leading term's size in
// cos b - 1, five and the coefficient's in sin b - b.
struct SmallAngle {
  double CosMinusOne;
  double SinMinusB;
};

[[gnu::always_inline]] inline SmallAngle Expand(double bh, double bl) {
  const double b2 = bh * bh;
  const double b4 = b2 * b2;
  return {(b2 * -0.5 - bh * bl) + b4 * (1.0 / 24 - b2 * (1.0 / 720)),
          bh * (b2 * (-1.0 / 6) - 0.5 * bh * bl) + (bh * b4) * (1.0 / 120 - b2 * (1.0 / 5040))};
}

// The rough evaluation's small terms, one order shorter: cos b - 1 to b^4,
// leaving out b^6 / 720 (2^-65.6 at most), and (sin b - b) / b to b^4,
// leaving out b^6 / 5040 (2^-68.4); taken times S and times the rounded C b.
struct RoughTerms {
  double CosMinusOne;
  double SinOverBMinusOne;
};

[[gnu::always_inline]] inline RoughTerms ExpandRough(double bh, double bl) {
  const double b2 = bh * bh, b4 = b2 * b2, bb = bh * bl;
  return {(b2 * -0.5 - bb) + b4 * (1.0 / 24), (b2 * (-1.0 / 6) - 0.5 * bb) + b4 * (1.0 / 120)};
}

// sin(a + b) for the table angle a = 2 pi j / 2048 (j 0 to 511):
// S + C b + S (cos b - 1) + C (sin b - b).
[[gnu::always_inline]] inline DoubleDouble SinOfSum(int j, double bh, double bl) {
  const double* row = AngleTable[j];
  const double sh = row[0], sl = row[1], ch = row[2], cl = row[3];
  const SmallAngle e = Expand(bh, bl);
  const DoubleDouble cb = TwoProduct(ch, bh);
  const DoubleDouble s = FastTwoSum(sh, cb.Hi);
  const double lo = ((s.Lo + cb.Lo) + (ch * bl + cl * bh + sl)) + (sh * e.CosMinusOne + ch * e.SinMinusB);
  return FastTwoSum(s.Hi, lo);
}

// cos(a + b) for the table angle a = 2 pi j / 2048 (j 0 to 511):
// C - S b + C (cos b - 1) - S (sin b - b).
[[gnu::always_inline]] inline DoubleDouble CosOfSum(int j, double bh, double bl) {
  const double* row = AngleTable[j];
  const double sh = row[0], sl = row[1], ch = row[2], cl = row[3];
  const SmallAngle e = Expand(bh, bl);
  const DoubleDouble sb = TwoProduct(sh, bh);
  const DoubleDouble s = FastTwoSum(ch, -sb.Hi);
  const double lo = ((s.Lo - sb.Lo) + (cl - sh * bl - sl * bh)) + (ch * e.CosMinusOne - sh * e.SinMinusB);
  return FastTwoSum(s.Hi, lo);
}

// The first evaluation, for every argument: as SinOfSum and CosOfSum but
// with C b (or S b) rounded to a double, P, instead of exact, the small
// terms of ExpandRough, and C (sin b - b) as P times (sin b - b) / b; the
// sum is left as Hi + Lo. Its error is within RoughErrorBound of the result
// plus the product's rounding, 2^-53 |P| at most: the exact evaluation's
// 2^-68.7; S b^6 / 720 left out, 2^-64.6 of a result at least half of S;
// C b^7 / 5040 left out, 2^-68.4 of a result at least |C b| (the sine's
// lane; the cosine's likewise with C, -S); P's rounding in its product with
// (sin b - b) / b, 2^-74; in all below 2^-64.2 of the result; the other
// roundings are those of the exact evaluation on terms no larger. At an
// ordinary angle that is some 2^-62 of the result, and the rounding test
// decides all but a few in a thousand; the exact evaluation takes the rest.
// At table angle 0 the sine's product is exact (C is 1) and adds nothing.
//
// The sine and the cosine go side by side, lane 0 and lane 1 of pairs of
// doubles (each lane rounds as a double does): the cosine's evaluation is
// the sine's with S, C turned to C, -S.
using Pair = double __attribute__((vector_size(16)));
using PairBits = uint64_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Pair Abs(Pair v) {
  constexpr uint64_t magnitude = ~uint64_t{0} >> 1;
  return reinterpret_cast<Pair>(reinterpret_cast<PairBits>(v) & PairBits{magnitude, magnitude});
}

[[gnu::always_inline]] inline double Abs(double v) { return std::fabs(v); }

// The rough bound's share for the rounding of the product: none at table
// angle 0, where it is exact (S is 0 and C is 1, in either order).
inline constexpr double ProductRounding[2] = {0x1p-53, 0.0};

// The rough evaluation from the table's value a + al and its derivative
// d + dl at the table angle, signs included: one lane (double) or the
// sine's and the cosine's side by side (Pair), the same operations on the
// same values, so that a lane's bits are the pair's.
template <typename T>
struct Rough {
  T Hi;
  T Lo;
  T Bound;
};

template <typename T>
[[gnu::always_inline]] inline Rough<T> RoughSum(const Reduced& r, T a, T al, T d, T dl) {
  const RoughTerms e = ExpandRough(r.Bh, r.Bl);
  const T p = d * r.Bh;
  const T hi = a + p;  // exact in hi + (p - (hi - a)): |a| >= |p| or a = 0
  const T lo = ((p - (hi - a)) + (d * r.Bl + dl * r.Bh + al)) + (a * e.CosMinusOne + p * e.SinOverBMinusOne);
  return {hi, lo, Abs(hi) * RoughErrorBound + Abs(p) * ProductRounding[(r.Index & 511) == 0]};
}

// sin v and cos v of the reduced argument: Hi + Lo within Bound.
using RoughPair = Rough<Pair>;

[[gnu::always_inline]] inline RoughPair RoughBoth(const Reduced& r) {
  const double* row = AngleTable[r.Index & 511];
  const double sh = row[0], sl = row[1], ch = row[2], cl = row[3];
  return RoughSum<Pair>(r, Pair{sh, ch}, Pair{sl, cl}, Pair{ch, -sh}, Pair{cl, -sl});
}

// The test on the bound doubled, to cover the test's own roundings: where
// the lanes of Lower and Upper agree, that is the correctly rounded value.
// Lo may be up to 2^-51 of Hi: its rounding with the bound stays far below
// the doubling. Rounded, Hi + Lo, is that value too where they agree:
// rounding is monotonic, so it lies between Lower and Upper; it waits for
// one addition after Lo, and the test is off the result's path.
template <typename T>
struct Tested {
  T Lower;
  T Upper;
  T Rounded;
};

template <typename T>
[[gnu::always_inline]] inline Tested<T> Test(const Rough<T>& y) {
  const T twice = y.Bound * 2.0;
  return {y.Hi + (y.Lo - twice), y.Hi + (y.Lo + twice), y.Hi + y.Lo};
}

// Both lanes' rounding tests decided.
[[gnu::always_inline]] inline bool BothDecided(const Tested<Pair>& t) {
  const PairBits equal = reinterpret_cast<PairBits>(t.Lower == t.Upper);
  return (equal[0] & equal[1]) != 0;
}

inline constexpr uint64_t SignBit = uint64_t{1} << 63;

// v with its sign bit flipped where sign's is set: in the vector unit, where
// both already are, not through an integer register.
[[gnu::always_inline]] inline double FlipSign(double v, double sign) {
  const PairBits signBit = {uint64_t{1} << 63, uint64_t{1} << 63};
  return reinterpret_cast<Pair>(reinterpret_cast<PairBits>(Pair{v, v}) ^
                                (reinterpret_cast<PairBits>(Pair{sign, sign}) & signBit))[0];
}

// One lane of the rough evaluation: false where the rounding test cannot
// decide.
[[gnu::always_inline]] inline bool RoughLane(const Reduced& r, double a, double al, double d, double dl, double& value) {
  const Tested<double> t = Test(RoughSum(r, a, al, d, dl));
  value = t.Rounded;
  return t.Lower == t.Upper;
}

// (-1)^negative sin(x + quarter pi / 2) from the rough evaluation of one
// lane, without branches: the lane of RoughBoth that holds it. The cosine's
// lane is the sine's with S, C turned to C, -S; a lower quadrant, or
// negative, negates the table's values and with them every term, exactly
// (round-to-nearest is symmetric), so the bits are those of the pair's
// lane, negated; the table side waits for the index only, not for b.
[[gnu::always_inline]] inline bool RoughOne(const Reduced& r, int quarter, int negative, double& value) {
  // The row's place of the value (the derivative's is the other pair), and
  // for quadrant and negative the sign bits of value and derivative, taken
  // by xor in the vector unit: the table side is as short as b's.
  constexpr uint64_t S = uint64_t{1} << 63;
  alignas(16) static constexpr uint64_t signs[8][2] = {{0, 0}, {S, S}, {0, S}, {S, 0}, {S, S}, {0, 0}, {S, 0}, {0, S}};
  const int quadrant = ((r.Index >> 9) + quarter) & 3;
  const double* valueAt = AngleTable[r.Index & 511] + 2 * (quadrant & 1);
  const double* derivativeAt = AngleTable[r.Index & 511] + 2 - 2 * (quadrant & 1);
  const uint64_t* sign = signs[(quadrant << 1) | negative];
#if defined(__SSE2__)
  const __m128d valueSign = _mm_load_sd(reinterpret_cast<const double*>(&sign[0]));
  const __m128d derivativeSign = _mm_load_sd(reinterpret_cast<const double*>(&sign[1]));
  const double a = _mm_cvtsd_f64(_mm_xor_pd(_mm_load_sd(valueAt), valueSign));
  const double al = _mm_cvtsd_f64(_mm_xor_pd(_mm_load_sd(valueAt + 1), valueSign));
  const double d = _mm_cvtsd_f64(_mm_xor_pd(_mm_load_sd(derivativeAt), derivativeSign));
  const double dl = _mm_cvtsd_f64(_mm_xor_pd(_mm_load_sd(derivativeAt + 1), derivativeSign));
#else
  // The same sign flips in integer registers, where there is no vector unit.
  const auto flip = [](const double* at, uint64_t bit) { return std::bit_cast<double>(std::bit_cast<uint64_t>(*at) ^ bit); };
  const double a = flip(valueAt, sign[0]), al = flip(valueAt + 1, sign[0]);
  const double d = flip(derivativeAt, sign[1]), dl = flip(derivativeAt + 1, sign[1]);
#endif
  return RoughLane(r, a, al, d, dl, value);
}

// Below FirstQuadrantLimit the table angle lies in the first quadrant
// (round(x / step) < 512, as pi / 2 is 512 steps): sin x and cos x take
// the row's values as they stand, S and C, C and -S, and the sine's sign is
// x's, given to the result afterwards (the same bits, negated).
[[gnu::always_inline]] inline bool RoughFirstQuadrant(const Reduced& r, bool cosine, double& value) {
  const double* row = AngleTable[r.Index];
  return cosine ? RoughLane(r, row[2], row[3], -row[0], -row[1], value) : RoughLane(r, row[0], row[1], row[2], row[3], value);
}

// sin x and cos x for x > 0 from the rough evaluation of the pair, placed
// without branches: the sine in lane 0 of the pair in even quadrants, in
// lane 1 in odd ones, the cosine in the other, negated in the lower
// quadrants each has there; the sine also takes the sign of sign (x's).
// False where either test cannot decide.
[[gnu::always_inline]] inline bool RoughPlaced(const Reduced& r, double sign, double& sine, double& cosine) {
  constexpr uint64_t S = uint64_t{1} << 63, all = ~uint64_t{0};
  alignas(16) static constexpr PairBits swap[4] = {{0, 0}, {all, all}, {0, 0}, {all, all}};
  alignas(16) static constexpr PairBits negate[4] = {{0, 0}, {0, S}, {S, S}, {S, 0}};
  const Tested<Pair> t = Test(RoughBoth(r));
  const int quadrant = (r.Index >> 9) & 3;
  const PairBits lower = reinterpret_cast<PairBits>(t.Rounded);
#if defined(__SSE2__)
  const PairBits swapped = reinterpret_cast<PairBits>(_mm_shuffle_pd(t.Rounded, t.Rounded, 1));
#else
  const PairBits swapped = reinterpret_cast<PairBits>(__builtin_shufflevector(t.Rounded, t.Rounded, 1, 0));
#endif
  const PairBits placed = (lower & ~swap[quadrant]) | (swapped & swap[quadrant]);
  const PairBits signs = negate[quadrant] ^ (reinterpret_cast<PairBits>(Pair{sign, 0.0}) & PairBits{S, 0});
  const Pair result = reinterpret_cast<Pair>(placed ^ signs);
  sine = result[0];
  cosine = result[1];
  return BothDecided(t);
}

// RoughPlaced below FirstQuadrantLimit: the sine in lane 0 and the cosine in
// lane 1 as they stand, the sine with x's sign.
[[gnu::always_inline]] inline bool RoughFirstQuadrantPair(const Reduced& r, double x, double& sine, double& cosine) {
  const Tested<Pair> t = Test(RoughBoth(r));
  sine = FlipSign(t.Rounded[0], x);
  cosine = t.Rounded[1];
  return BothDecided(t);
}

// Where sin(x + quarter pi / 2) (cos x for quarter 1) stands beside sin v
// and cos v: in the lane of cos v in odd quadrants, negated in the lower two.
struct Place {
  int Lane;
  bool Negative;
};

[[gnu::always_inline]] inline Place PlaceOf(const Reduced& r, int quarter) {
  const int quadrant = ((r.Index >> 9) + quarter) & 3;
  return {quadrant & 1, quadrant >= 2};
}

[[gnu::always_inline]] inline double RoundedOrNaN(DoubleDouble y) {
  const double bound = std::fabs(y.Hi) * (2 * QuickErrorBound);
  const double lower = y.Hi + (y.Lo - bound);
  const double upper = y.Hi + (y.Lo + bound);
  return lower == upper ? lower : std::numeric_limits<double>::quiet_NaN();
}

// sin v (or cos v when cosine) of the reduced argument, where the rough
// evaluation could not decide: the exact one, rounded, or NaN.
[[gnu::noinline]] double Exact(const Reduced& r, bool cosine) {
  const int j = r.Index & 511;
  return RoundedOrNaN(cosine ? CosOfSum(j, r.Bh, r.Bl) : SinOfSum(j, r.Bh, r.Bl));
}

// The exact evaluation alone, unrounded.
DoubleDouble ExactOnly(double x, int quarter) {
  const Reduced r = ReduceAny(x);
  const Place place = PlaceOf(r, quarter);
  const int j = r.Index & 511;
  const DoubleDouble y = place.Lane == 0 ? SinOfSum(j, r.Bh, r.Bl) : CosOfSum(j, r.Bh, r.Bl);
  return place.Negative ? DoubleDouble{-y.Hi, -y.Lo} : y;
}

QuickResult Quick(double x, int quarter) {
  const DoubleDouble y = ExactOnly(x, quarter);
  const double rounded = RoundedOrNaN(y);
  return {y.Hi, y.Lo, rounded, rounded == rounded};
}

RoughResult RoughOnly(double x, int quarter) {
  const Reduced r = ReduceAny(x);
  const Place place = PlaceOf(r, quarter);
  const int lane = place.Lane;
  const RoughPair y = RoughBoth(r);
  const Tested<Pair> t = Test(y);
  const double sign = place.Negative ? -1.0 : 1.0;
  return {sign * y.Hi[lane], sign * y.Lo[lane], y.Bound[lane], sign * t.Lower[lane], t.Lower[lane] == t.Upper[lane]};
}

}  // namespace

QuickResult QuickSin(double x) {
  const QuickResult r = Quick(std::fabs(x), 0);
  return x < 0 ? QuickResult{-r.Hi, -r.Lo, -r.Rounded, r.Decided} : r;
}

QuickResult QuickCos(double x) { return Quick(std::fabs(x), 1); }

RoughResult RoughSin(double x) {
  const RoughResult r = RoughOnly(std::fabs(x), 0);
  return x < 0 ? RoughResult{-r.Hi, -r.Lo, r.Bound, -r.Rounded, r.Decided} : r;
}

RoughResult RoughCos(double x) { return RoughOnly(std::fabs(x), 1); }

}  // namespace trig

namespace trig {
namespace {

// The common arguments, SineIsX <= |x| < SmallLimit, from x's bits in one
// unsigned comparison.
[[gnu::always_inline]] inline bool Common(uint64_t magnitude) {
  constexpr uint64_t low = std::bit_cast<uint64_t>(SineIsX), high = std::bit_cast<uint64_t>(SmallLimit);
  return magnitude - low < high - low;
}

// The first quadrant's arguments, below FirstQuadrantLimit, from x's bits.
[[gnu::always_inline]] inline bool FirstQuadrant(uint64_t magnitude) {
  return magnitude < std::bit_cast<uint64_t>(FirstQuadrantLimit);
}

// sin(x + quarter pi / 2) for x > 0 in the fast range where the rough
// evaluation could not decide: the exact one, and the multi-word path.
[[gnu::noinline]] double Finish(double x, int index, double bh, double bl, int quarter) {
  const Reduced r = {index, bh, bl};
  const Place place = PlaceOf(r, quarter);
  const double v = Exact(r, place.Lane == 1);
  if (v != v) return quarter == 0 ? SlowSin(x) : SlowCos(x);
  return place.Negative ? -v : v;
}

// Everything but the common arguments, apart so that their path keeps its
// registers: first the rest of the fast range, the same way after the full
// reduction.
[[gnu::noinline]] double SinApart(double x) {
  const double ax = std::fabs(x);
  if (ax >= SmallLimit && ax < FastPathHigh) {
    const Reduced r = Reduce(ax);
    double v;
    if (!RoughOne(r, 0, x < 0, v)) [[unlikely]]
      return FlipSign(Finish(ax, r.Index, r.Bh, r.Bl, 0), x);
    return v;
  }
  if (ax < SineIsX) return x;  // keeps -0
  return ax <= 0x1.fffffffffffffp1023 ? SlowSin(x) : x - x;  // NaN for NaN and infinities
}

[[gnu::noinline]] double CosApart(double x) {
  const double ax = std::fabs(x);
  if (ax >= FastPathLow && ax < FastPathHigh) {  // below SineIsX too, where the sine is x
    const Reduced r = ReduceAny(ax);
    double v;
    if (!RoughOne(r, 1, 0, v)) [[unlikely]]
      return Finish(ax, r.Index, r.Bh, r.Bl, 1);
    return v;
  }
  if (ax < FastPathLow) return 1.0;
  return ax <= 0x1.fffffffffffffp1023 ? SlowCos(x) : x - x;
}

// Both of Finish, for SinCos; apart, so that the common path calls nothing
// and saves no registers.
[[gnu::noinline]] void FinishBoth(double x, int index, double bh, double bl, double& sine, double& cosine) {
  const double ax = std::fabs(x);
  sine = FlipSign(Finish(ax, index, bh, bl, 0), x);
  cosine = Finish(ax, index, bh, bl, 1);
}

[[gnu::noinline]] void SinCosApart(double x, double& sine, double& cosine) {
  const double ax = std::fabs(x);
  if (ax >= SmallLimit && ax < FastPathHigh) {
    const Reduced r = Reduce(ax);
    if (!RoughPlaced(r, x, sine, cosine)) [[unlikely]]
      FinishBoth(x, r.Index, r.Bh, r.Bl, sine, cosine);
    return;
  }
  sine = SinApart(x);
  cosine = CosApart(x);
}

}  // namespace
}  // namespace trig

double Sin(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const uint64_t magnitude = bits & ~trig::SignBit;
  if (!trig::Common(magnitude)) [[unlikely]]
    return trig::SinApart(x);
  const double ax = std::fabs(x);  // in the vector unit, not through magnitude
  const trig::Reduced r = trig::ReduceSmall(ax);
  double v;
  bool decided;
  if (trig::FirstQuadrant(magnitude)) {
    decided = trig::RoughFirstQuadrant(r, false, v);
    v = trig::FlipSign(v, x);
  } else {
    decided = trig::RoughOne(r, 0, static_cast<int>(bits >> 63), v);
  }
  if (!decided) [[unlikely]]
    return trig::FlipSign(trig::Finish(ax, r.Index, r.Bh, r.Bl, 0), x);
  return v;
}

double Cos(double x) {
  const uint64_t magnitude = std::bit_cast<uint64_t>(x) & ~trig::SignBit;
  if (!trig::Common(magnitude)) [[unlikely]]
    return trig::CosApart(x);
  const double ax = std::fabs(x);  // in the vector unit, not through magnitude
  const trig::Reduced r = trig::ReduceSmall(ax);
  double v;
  const bool decided = trig::FirstQuadrant(magnitude) ? trig::RoughFirstQuadrant(r, true, v) : trig::RoughOne(r, 1, 0, v);
  if (!decided) [[unlikely]]
    return trig::Finish(ax, r.Index, r.Bh, r.Bl, 1);
  return v;
}

void SinCos(double x, double& sine, double& cosine) {
  const uint64_t magnitude = std::bit_cast<uint64_t>(x) & ~trig::SignBit;
  if (!trig::Common(magnitude)) [[unlikely]]
    return trig::SinCosApart(x, sine, cosine);
  const double ax = std::fabs(x);  // in the vector unit, not through magnitude
  const trig::Reduced r = trig::ReduceSmall(ax);
  const bool decided = trig::FirstQuadrant(magnitude) ? trig::RoughFirstQuadrantPair(r, x, sine, cosine)
                                                      : trig::RoughPlaced(r, x, sine, cosine);
  if (!decided) [[unlikely]]
    trig::FinishBoth(x, r.Index, r.Bh, r.Bl, sine, cosine);
}
