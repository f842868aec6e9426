/* A point of the surface: three IEEE-754 doubles, X, Y, Z in that order,
 * 24 bytes with no gaps. Z is the ring's axis. Plain C so that a host can
 * include it. */
#ifndef VELORN_UDBL3D_H
#define VELORN_UDBL3D_H

typedef struct Dbl3D {
  double X;
  double Y;
  double Z;
} Dbl3D;

#if defined(__cplusplus)
static_assert(sizeof(Dbl3D) == 24, "Dbl3D is three packed doubles");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(Dbl3D) == 24, "Dbl3D is three packed doubles");
#else
typedef char VelornDbl3DIsThreePackedDoubles[sizeof(Dbl3D) == 24 ? 1 : -1];
#endif

#endif
