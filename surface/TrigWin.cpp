#include <quadmath.h>

#include "surface/Trig.h"

// A double converts to quadruple precision exactly, and the quadruple result
// is accurate far beyond a double's precision, so rounding it back gives the
// correctly rounded value in all but vanishingly rare cases.
double Sin(double x) { return static_cast<double>(sinq(static_cast<__float128>(x))); }
double Cos(double x) { return static_cast<double>(cosq(static_cast<__float128>(x))); }
