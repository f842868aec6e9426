#include "surface/Section.h"
#include "surface/Trig.h"

CircleSection::CircleSection(int columns) {
  for (int j = 0; j < columns - 1; ++j) {
    const double phi = (j * TwoPi) / (columns - 1);
    SinCos(phi, SinPhi[j], CosPhi[j]);
  }
}

void BuildSection(const RowState& row, const CircleSection& circle, void* buffer) {
  const RowState r = row;  // a local copy: the stores below cannot alias it
  for (int j = 0; j < r.Columns - 1; ++j)
    ShapeSetPoint(buffer, r.Row, j, SectionPoint(r, circle.SinPhi[j], circle.CosPhi[j]));
}
