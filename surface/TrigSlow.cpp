// The multi-word path of Sin and Cos: fixed-point arithmetic on N 64-bit
// words, exact integer operations but for truncations whose sum is bounded,
// and a rounding test on that bound; where it cannot decide, again with
// twice the words.
//
// x / (2 pi) modulo 1 comes from x's significand times the words of 1 / (2 pi)
// that reach the fraction; 4 x / (2 pi) = k + u with |u| <= 1/2 gives the
// quadrant k and r = |u| pi / 2 <= pi / 4, whose sine and cosine are summed
// from their Taylor series until the terms vanish. Every truncation costs
// at most one unit of the last word; the error of the result stays below
// 700 such units (t within 64, so r within 4 * 64 * pi / 2 + 2, the series
// within another 250), against which the test allows 4096.
#include <bit>
#include <cmath>
#include <cstdint>

#include "surface/TrigPaths.h"
#include "surface/TrigTables.h"

namespace trig {
namespace {

using u128 = unsigned __int128;

// A fraction 0 <= value < 1 in N words, least significant first.
template <int N>
struct Fixed {
  uint64_t W[N] = {};
};

// value += word 2^(pos - 64 N), dropping what falls below the last bit and
// what carries beyond 1.
template <int N>
void AddAt(Fixed<N>& value, uint64_t word, int pos) {
  if (pos <= -64 || word == 0) return;
  if (pos < 0) {
    word >>= -pos;
    pos = 0;
  }
  const int index = pos / 64;
  const int s = pos % 64;
  if (index >= N) return;
  u128 carry = static_cast<u128>(word) << s;
  for (int k = index; k < N && carry != 0; ++k) {
    carry += value.W[k];
    value.W[k] = static_cast<uint64_t>(carry);
    carry >>= 64;
  }
}

template <int N>
bool IsZero(const Fixed<N>& a) {
  for (uint64_t w : a.W)
    if (w != 0) return false;
  return true;
}

template <int N>
Fixed<N> Add(const Fixed<N>& a, const Fixed<N>& b) {
  Fixed<N> r;
  u128 carry = 0;
  for (int k = 0; k < N; ++k) {
    carry += static_cast<u128>(a.W[k]) + b.W[k];
    r.W[k] = static_cast<uint64_t>(carry);
    carry >>= 64;
  }
  return r;
}

template <int N>
Fixed<N> Subtract(const Fixed<N>& a, const Fixed<N>& b) {  // modulo 1
  Fixed<N> r;
  uint64_t borrow = 0;
  for (int k = 0; k < N; ++k) {
    const uint64_t d = a.W[k] - b.W[k];
    const uint64_t out = (a.W[k] < b.W[k]) || (d < borrow) ? 1 : 0;
    r.W[k] = d - borrow;
    borrow = out;
  }
  return r;
}

// The product truncated to N words.
template <int N>
Fixed<N> Multiply(const Fixed<N>& a, const Fixed<N>& b) {
  uint64_t full[2 * N] = {};
  for (int i = 0; i < N; ++i) {
    u128 carry = 0;
    for (int j = 0; j < N; ++j) {
      carry += static_cast<u128>(a.W[i]) * b.W[j] + full[i + j];
      full[i + j] = static_cast<uint64_t>(carry);
      carry >>= 64;
    }
    full[i + N] = static_cast<uint64_t>(carry);
  }
  Fixed<N> r;
  for (int k = 0; k < N; ++k) r.W[k] = full[k + N];
  return r;
}

// The quotient by a small integer, truncated.
template <int N>
Fixed<N> Divide(const Fixed<N>& a, uint64_t d) {
  Fixed<N> r;
  u128 rest = 0;
  for (int k = N - 1; k >= 0; --k) {
    rest = (rest << 64) | a.W[k];
    r.W[k] = static_cast<uint64_t>(rest / d);
    rest %= d;
  }
  return r;
}

// The value plus (or minus) a small number of last units, rounded to the
// nearest double; 1.0 where the sum reaches 1.
template <int N>
double RoundNear(const Fixed<N>& value, uint64_t units, bool plus) {
  Fixed<N> e;
  e.W[0] = units;
  const Fixed<N> v = plus ? Add(value, e) : Subtract(value, e);
  if (plus) {  // a sum that wrapped past 1 (cosines of the tiniest r) rounds to 1
    int k = N - 1;
    while (k > 0 && v.W[k] == value.W[k]) --k;
    if (v.W[k] < value.W[k]) return 1.0;
  }
  int top = N - 1;
  while (top >= 0 && v.W[top] == 0) --top;
  if (top < 0) return 0.0;
  const int msb = 64 * top + 63 - std::countl_zero(v.W[top]);
  // 54 bits from msb down, and whether anything below them is set.
  const int low = msb - 53;
  uint64_t bits;
  bool sticky = false;
  if (low >= 0) {
    const int index = low / 64, s = low % 64;
    const u128 pair = (static_cast<u128>(index + 1 < N ? v.W[index + 1] : 0) << 64) | v.W[index];
    bits = static_cast<uint64_t>(pair >> s) & ((uint64_t{1} << 54) - 1);
    if ((v.W[index] & ((uint64_t{1} << s) - 1)) != 0) sticky = true;
    for (int k = 0; k < index && !sticky; ++k) sticky = v.W[k] != 0;
  } else {
    bits = v.W[0] << -low;
  }
  uint64_t significand = bits >> 1;
  if ((bits & 1) != 0 && (sticky || (significand & 1) != 0)) ++significand;
  int exponent = msb - 64 * N;  // of the leading bit
  if (significand == (uint64_t{1} << 53)) {
    significand >>= 1;
    ++exponent;
  }
  return std::bit_cast<double>((static_cast<uint64_t>(exponent + 1023) << 52) | (significand - (uint64_t{1} << 52)));
}

// sin(x + quarter pi / 2) for finite x > 0, with N words; false where the
// rounding test cannot decide.
template <int N>
bool Evaluate(double x, int quarter, double& result) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int biased = static_cast<int>(bits >> 52);
  const uint64_t significand = (bits & ((uint64_t{1} << 52) - 1)) | (biased == 0 ? 0 : uint64_t{1} << 52);
  const int exponent = (biased == 0 ? 1 : biased) - 1075;  // x = significand 2^exponent
  // t = x / (2 pi) modulo 1: significand times word k of 1 / (2 pi), placed at
  // 2^(exponent - 64 (k + 1)); whole turns are dropped.
  Fixed<N> t;
  constexpr int words = sizeof InvTwoPiWords / sizeof InvTwoPiWords[0];
  for (int k = 0; k < words; ++k) {
    const int pos = exponent - 64 * (k + 1) + 64 * N;
    if (pos >= 64 * N) continue;
    if (pos + 117 < -64) break;
    const u128 product = static_cast<u128>(significand) * InvTwoPiWords[k];
    AddAt(t, static_cast<uint64_t>(product), pos);
    if (pos + 64 < 64 * N) AddAt(t, static_cast<uint64_t>(product >> 64), pos + 64);
  }
  // 4 t = k + u with k = round(4 t), |u| <= 1/2.
  int quadrant = static_cast<int>(t.W[N - 1] >> 62);
  const bool up = ((t.W[N - 1] >> 61) & 1) != 0;
  Fixed<N> u;
  for (int k = N - 1; k >= 0; --k) u.W[k] = (t.W[k] << 2) | (k > 0 ? t.W[k - 1] >> 62 : 0);
  if (up) {
    u = Subtract(Fixed<N>{}, u);
    quadrant = (quadrant + 1) & 3;
  }
  quadrant = (quadrant + quarter) & 3;
  // r = |u| pi / 2 = |u| + |u| (pi / 2 - 1).
  Fixed<N> halfPiMinusOne;
  for (int k = 0; k < N; ++k) halfPiMinusOne.W[N - 1 - k] = HalfPiMinusOneWords[k];
  const Fixed<N> r = Add(u, Multiply(u, halfPiMinusOne));
  if (IsZero(r)) {  // not reached: no double is that close to a multiple of pi / 2
    result = 0.0;
    return false;
  }
  // sin r = r - r^3/3! + ...; 1 - cos r = r^2/2! - r^4/4! + ...
  const Fixed<N> r2 = Multiply(r, r);
  const bool wantSine = (quadrant & 1) == 0;
  Fixed<N> term = wantSine ? r : Divide(r2, 2);
  Fixed<N> sum = term;
  for (uint64_t n = wantSine ? 2 : 3, sign = 1;; n += 2, sign ^= 1) {
    term = Divide(Multiply(term, r2), n * (n + 1));
    if (IsZero(term)) break;
    sum = sign != 0 ? Subtract(sum, term) : Add(sum, term);
  }
  if (!wantSine) sum = Subtract(Fixed<N>{}, sum);  // cos r = 1 - (1 - cos r)
  constexpr uint64_t bound = 4096;
  const double lower = RoundNear(sum, bound, false);
  const double upper = RoundNear(sum, bound, true);
  // sin(k pi/2 + v) for the signed v = u pi / 2: the sine part takes u's sign.
  const bool negative = (quadrant >= 2) != (wantSine && up);
  result = negative ? -lower : lower;
  return lower == upper;
}

// Rarely needed: kept with the other rarely run code, away from the fast
// path's.
[[gnu::cold]] double Slow(double x, int quarter) {
  double result;
  if (Evaluate<4>(x, quarter, result) || Evaluate<8>(x, quarter, result)) return result;
  Evaluate<16>(x, quarter, result);  // 1024 bits; no double needs them
  return result;
}

}  // namespace

[[gnu::cold]] double SlowSin(double x) {
  const double r = Slow(std::fabs(x), 0);
  return x < 0 ? -r : r;
}

[[gnu::cold]] double SlowCos(double x) { return Slow(std::fabs(x), 1); }

}  // namespace trig
