// The module's sine and cosine: the exact value rounded to the nearest
// double, for every finite argument, with the same bits on every platform.
//
// Fast in the fast path's range (trig::FastPathLow and FastPathHigh in
// TrigPaths.h), which holds every angle the settings can produce (32-bit turns and windings times 2 pi stay below 1.4e10); below
// that the results are immediate, above it a slower multi-word evaluation
// gives them (a few microseconds a call). NaN and infinities give NaN, and
// the sign of zero is kept (Sin(-0.0) is -0.0).
//
// Only IEEE double arithmetic in the written order and 64-bit integer
// arithmetic: no fused multiply-add, no x87, no platform library. The
// error bounds hold under round-to-nearest with subnormals kept (the default
// floating-point state, which the module's export sets for each execution):
// under another rounding mode, flush-to-zero or denormals-are-zero results
// can be far from correct.
#pragma once

#include "surface/IeeeDoubles.h"

double Sin(double x);
double Cos(double x);

// Sin(x) and Cos(x), the same bits, for little more than the cost of one.
void SinCos(double x, double& sine, double& cosine);
