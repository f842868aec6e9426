// Correctly rounded sine and cosine from MPFR, the tests' reference.
#pragma once

#include <mpfr.h>

namespace mpfr_trig {

// The exact value rounded to the nearest double. Every sine and cosine of a
// double is normal or equals its argument, so MPFR's 53-bit rounding is the
// double's.
inline double Sin(double x) {
  mpfr_t a, r;
  mpfr_init2(a, 53);
  mpfr_init2(r, 53);
  mpfr_set_d(a, x, MPFR_RNDN);
  mpfr_sin(r, a, MPFR_RNDN);
  const double y = mpfr_get_d(r, MPFR_RNDN);
  mpfr_clear(a);
  mpfr_clear(r);
  return y;
}

inline double Cos(double x) {
  mpfr_t a, r;
  mpfr_init2(a, 53);
  mpfr_init2(r, 53);
  mpfr_set_d(a, x, MPFR_RNDN);
  mpfr_cos(r, a, MPFR_RNDN);
  const double y = mpfr_get_d(r, MPFR_RNDN);
  mpfr_clear(a);
  mpfr_clear(r);
  return y;
}

// |hi + lo - f(x)| / |f(x)| for f = sin or cos, to a few digits.
inline double RelativeError(double x, bool cosine, double hi, double lo) {
  mpfr_t a, exact, approx;
  mpfr_init2(a, 53);
  mpfr_init2(exact, 300);
  mpfr_init2(approx, 300);
  mpfr_set_d(a, x, MPFR_RNDN);
  if (cosine) {
    mpfr_cos(exact, a, MPFR_RNDN);
  } else {
    mpfr_sin(exact, a, MPFR_RNDN);
  }
  mpfr_set_d(approx, hi, MPFR_RNDN);
  mpfr_add_d(approx, approx, lo, MPFR_RNDN);
  mpfr_sub(approx, approx, exact, MPFR_RNDN);
  mpfr_div(approx, approx, exact, MPFR_RNDN);
  const double e = mpfr_get_d(approx, MPFR_RNDN);
  mpfr_clear(a);
  mpfr_clear(exact);
  mpfr_clear(approx);
  return e < 0 ? -e : e;
}

}  // namespace mpfr_trig
