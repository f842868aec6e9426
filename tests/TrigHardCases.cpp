// Finds, for every binade [2^e, 2^(e+1)) of the sine's fast range (e = 0 to
// 33), the doubles closest to a multiple of pi / 2: the hardest arguments for
// the argument reduction. Exhaustive: for each k with k pi / 2 in the binade,
// the distance of k pi / 2 to the nearest double is the distance of
// k (pi / 2) / ulp to the nearest integer, stepped k by k in 128-bit fixed
// point (error below 2^-90 of an ulp over the whole binade) and checked with
// MPFR at the end. Prints the table that tests/TrigTest.cpp holds.
//   velorn_trig_hard_cases [THREADS]
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using u128 = unsigned __int128;

struct Closest {
  int Exponent = 0;
  uint64_t K = 0;            // the multiple of pi / 2
  u128 Distance = ~u128{0};  // in ulps of the binade, times 2^128
};

// frac(value) as a 128-bit fraction, value = k (pi / 2) 2^(52 - e).
u128 Fraction(uint64_t k, int e) {
  mpfr_t v, f;
  mpfr_init2(v, 400);
  mpfr_init2(f, 400);
  mpfr_const_pi(v, MPFR_RNDN);
  mpfr_mul_ui(v, v, k, MPFR_RNDN);
  mpfr_mul_2si(v, v, 51 - e, MPFR_RNDN);  // k pi / 2 * 2^(52 - e)
  mpfr_frac(f, v, MPFR_RNDN);
  mpfr_mul_2si(f, f, 64, MPFR_RNDN);
  const uint64_t hi = mpfr_get_ui(f, MPFR_RNDZ);
  mpfr_frac(f, f, MPFR_RNDN);
  mpfr_mul_2si(f, f, 64, MPFR_RNDN);
  const uint64_t lo = mpfr_get_ui(f, MPFR_RNDZ);
  mpfr_clear(v);
  mpfr_clear(f);
  return (u128{hi} << 64) | lo;
}

Closest Search(int e) {
  // k pi / 2 in [2^e, 2^(e + 1)).
  const double halfPi = 1.5707963267948966;
  uint64_t first = static_cast<uint64_t>(std::ldexp(1.0, e) / halfPi);
  while (first * halfPi < std::ldexp(1.0, e)) ++first;
  uint64_t last = static_cast<uint64_t>(std::ldexp(2.0, e) / halfPi) + 1;
  while (last * halfPi >= std::ldexp(2.0, e)) --last;
  const u128 step = Fraction(1, e);  // the increments wrap modulo 1 by themselves
  u128 f = Fraction(first, e);
  Closest best;
  best.Exponent = e;
  for (uint64_t k = first; k <= last; ++k, f += step) {
    const u128 d = std::min(f, -f);
    if (d < best.Distance) best.Distance = d, best.K = k;
  }
  return best;
}

// The double nearest k pi / 2 and |x - k pi / 2| from MPFR.
void Describe(const Closest& c) {
  mpfr_t v, x, d;
  mpfr_inits2(400, v, d, static_cast<mpfr_ptr>(nullptr));
  mpfr_init2(x, 53);
  mpfr_const_pi(v, MPFR_RNDN);
  mpfr_mul_ui(v, v, c.K, MPFR_RNDN);
  mpfr_div_2ui(v, v, 1, MPFR_RNDN);
  mpfr_set(x, v, MPFR_RNDN);
  mpfr_sub(d, x, v, MPFR_RNDN);
  const double xd = mpfr_get_d(x, MPFR_RNDN);
  const double dd = mpfr_get_d(d, MPFR_RNDN);
  std::printf("      {%a, %llu, %.3e},  // 2^%.2f\n", xd, static_cast<unsigned long long>(c.K), dd,
              std::log2(std::fabs(dd)));
  mpfr_clears(v, d, x, static_cast<mpfr_ptr>(nullptr));
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
  std::vector<Closest> found(34);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      for (int e = 33 - t; e >= 0; e -= threads) found[e] = Search(e);
    });
  for (auto& th : pool) th.join();
  std::printf("// x, k, x - k pi / 2: the double closest to a multiple of pi / 2 in each binade\n");
  for (const Closest& c : found) Describe(c);
  return 0;
}
