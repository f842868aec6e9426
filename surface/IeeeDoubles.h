// The surface's arithmetic, the sine and cosine above all, is proved and
// tested for IEEE double arithmetic evaluated as written: each operation
// rounded once, to double, with infinities, NaN and signed zeros kept. A
// compiler that announces another evaluation would build a module whose
// results are wrong (the error-free sums and products of surface/Trig.cpp
// fall apart under reassociation or excess precision; their NaN checks
// under finite-only mathematics) or differ between platforms, so such a
// build stops here. Contraction into fused multiply-adds has no announcing
// macro: the build turns it off (-ffp-contract=off).
#pragma once

#if defined(__FAST_MATH__)
#error "-ffast-math breaks the IEEE double evaluation the sine, cosine and sweep are proved for"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "-ffinite-math-only removes the NaN and infinity handling the sine and cosine rely on"
#endif
#if defined(__ASSOCIATIVE_MATH__)
#error "-fassociative-math undoes the error-free sums and products of the sine and cosine"
#endif
#if defined(__RECIPROCAL_MATH__)
#error "-freciprocal-math changes the rounding of divisions"
#endif
#if defined(__NO_SIGNED_ZEROS__)
#error "-fno-signed-zeros loses the sign of zero results (Sin(-0.0) is -0.0)"
#endif
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "doubles evaluated in excess precision (x87) round twice; build for SSE2 (-mfpmath=sse)"
#endif
