/*
 * Precomputes each section angle's sine and cosine once, shared by every row.
 */
#include "surface/Section.h"
#include "surface/Trig.h"

CircleSection::CircleSection(int columns) {
  for (int j = 0; j < columns - 1; ++j) {
    const double phi = (j * TwoPi) / (columns - 1);
    SinCos(phi, SinPhi[j], CosPhi[j]);
  }
}
