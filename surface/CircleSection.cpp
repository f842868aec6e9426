#include "surface/Section.h"
#include "surface/Trig.h"
#include "uCSType/uCSType.h"

void ComputeCircleAngles(int m, SectionAngles& angles) {
  for (int j = 0; j < m - 1; ++j) {
    const double phi = (j * TwoPi) / (m - 1);
    angles.SinPhi[j] = Sin(phi);
    angles.CosPhi[j] = Cos(phi);
  }
}

// Every point of the row is written; the host's keep mask does not apply.
void CircleSection(const RowState& row, const SectionAngles& circle, void* buffer) {
  const RowState r = row;  // a local copy: the stores below cannot alias it
  for (int j = 0; j < r.M - 1; ++j) ShapeSetPoint(buffer, r.I, j, SectionPoint(r, circle.SinPhi[j], circle.CosPhi[j]));
}
