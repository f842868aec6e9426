// Double-precision sine and cosine, accurate to within rounding over every
// argument the settings can produce (up to about 1.4e10 radians).
#pragma once

#ifdef _WIN32
// The MinGW run-time's own functions lose accuracy on large arguments, so
// the Windows build evaluates them in quadruple precision.
double Sin(double x);
double Cos(double x);
#else
#include <cmath>
inline double Sin(double x) { return std::sin(x); }
inline double Cos(double x) { return std::cos(x); }
#endif
