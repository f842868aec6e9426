// The three ways Sin and Cos reach their result, apart for tests and tools.
#pragma once

namespace trig {

// The fast path's range, FastPathLow <= |x| < FastPathHigh. Below SineIsX the sine rounds to x
// (x^3 / 6 is below half its last place), and below FastPathLow the cosine
// rounds to 1.
inline constexpr double FastPathLow = 0x1p-27;
inline constexpr double SineIsX = 0x1p-26;
inline constexpr double FastPathHigh = 0x1p34;

// In the fast path's range: the fast path's result and whether it is certainly
// the correctly rounded one: Hi + Lo is within QuickErrorBound times itself
// of the exact value, and Rounded, its rounding, is certain when Decided.
struct QuickResult {
  double Hi;
  double Lo;
  double Rounded;
  bool Decided;
};
inline constexpr double QuickErrorBound = 0x1p-68;
QuickResult QuickSin(double x);
QuickResult QuickCos(double x);

// The rough first evaluation of the fast path: Hi + Lo is within Bound of
// the exact value, and Rounded, its rounding, is certain when Decided. Bound
// is RoughErrorBound times Hi, plus the rounding of one product.
struct RoughResult {
  double Hi;
  double Lo;
  double Bound;
  double Rounded;
  bool Decided;
};
inline constexpr double RoughErrorBound = 0x1p-63;
RoughResult RoughSin(double x);
RoughResult RoughCos(double x);

// Below this magnitude the fast path takes its table's values without the
// quadrant's signs.
inline constexpr double FirstQuadrantLimit = 1.5;

// Any finite x: the correctly rounded sine or cosine from a multi-word
// fixed-point evaluation; slow.
double SlowSin(double x);
double SlowCos(double x);

}  // namespace trig
