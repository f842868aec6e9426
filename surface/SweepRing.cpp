#include "surface/SweepRing.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "surface/Section.h"
#include "surface/Trig.h"
#include "uCSType/uCSType.h"

namespace {

// The torus-knot path of the tube's core, for every row of one execution.
struct RingPath {
  int Rows;
  int Columns;
  double WindingRadius;  // a: the core's winding around the base circle
  double TubeRadius;     // b
  double BaseRadius;     // c
  double ThetaStep;      // ring angle per row
  double PsiStep;        // winding angle per row
};

// Asks for the start of row i's points, to be written, so that they arrive
// while the rows' sines and cosines are computed: the rows lie far apart in
// the buffer, and the settings file's system calls have just left caches
// and address translations cold.
void PrefetchRow(void* buffer, int i) {
  __builtin_prefetch(static_cast<unsigned char*>(buffer) + ShapePointOffset(i, 0), 1);
}

// Likewise row i's keep mask, which a polygon reads first.
void PrefetchKeepMask(const void* buffer, int i) {
  __builtin_prefetch(static_cast<const unsigned char*>(buffer) + ShapeKeepOffset(i, 0), 0);
}

// Rows 0 to Rows - 2: place the core, draw the section, close the section.
// The rows' sines and cosines come first, all of them, so that their
// evaluations overlap rather than wait on each row's points.
template <class Section>
void SweepRows(const RingPath& path, Section& section, void* buffer) {
  constexpr int maxRows = MaxGridRows - 1;  // the last row is a copy of the first
  double sinTheta[maxRows], cosTheta[maxRows], sinPsi[maxRows], cosPsi[maxRows];
  const int rows = path.Rows - 1;
  PrefetchRow(buffer, rows);  // the last row: a copy of the first
  for (int i = 0; i < rows; ++i) {
    const double theta = path.ThetaStep * i;
    const double psi = path.PsiStep * i;
    SinCos(theta, sinTheta[i], cosTheta[i]);
    PrefetchRow(buffer, i);
    if constexpr (std::is_same_v<Section, PolygonSection>) PrefetchKeepMask(buffer, i);
    // With as many windings as turns (the default) the two angles are the
    // same double in every row.
    if (std::bit_cast<uint64_t>(psi) != std::bit_cast<uint64_t>(theta)) {
      SinCos(psi, sinPsi[i], cosPsi[i]);
    } else {
      sinPsi[i] = sinTheta[i], cosPsi[i] = cosTheta[i];
    }
  }
  RowState row{};
  row.Rows = path.Rows;
  row.Columns = path.Columns;
  row.TubeRadius = path.TubeRadius;
  for (int i = 0; i < rows; ++i) {
    row.Row = i;
    row.SinTheta = sinTheta[i];
    row.CosTheta = cosTheta[i];
    row.CoreRho = path.BaseRadius + path.WindingRadius * sinPsi[i];
    row.CoreZ = path.WindingRadius * cosPsi[i];
    BuildSection(row, section, buffer);
    ShapeCopyPoint(buffer, i, 0, i, path.Columns - 1);  // close the cross-section
  }
}

}  // namespace

void SweepRing(const RingSettings& settings, void* buffer) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  bytes[SHAPE_RESULT_FLAG_OFFSET] = 1;
  RingPath path{};
  path.WindingRadius = settings.R1 / 128;
  path.TubeRadius = settings.R2 / 128;
  path.BaseRadius = OuterRadius - (path.WindingRadius + path.TubeRadius);
  const GridSize grid = GridOfAspectRate(settings.AspectRate);
  const int32_t rows = grid.Rows;
  const int32_t columns = grid.Columns;
  std::memcpy(bytes + SHAPE_ROW_COUNT_OFFSET, &rows, sizeof rows);
  std::memcpy(bytes + SHAPE_COLUMN_COUNT_OFFSET, &columns, sizeof columns);
  path.Rows = rows;
  path.Columns = columns;
  const int32_t turns = RingTurns(settings);
  const int32_t windings = CoreWindings(settings);
  path.ThetaStep = (static_cast<double>(turns) * TwoPi) / (rows - 1);
  path.PsiStep = (static_cast<double>(windings) * TwoPi) / (rows - 1);
  // The section is settled once, before the rows.
  if (IsPolygon(settings.Columns)) {
    PolygonSection polygon(settings, columns);
    SweepRows(path, polygon, buffer);
  } else {
    const CircleSection circle(columns);
    SweepRows(path, circle, buffer);
  }
  for (int j = 0; j < columns; ++j) ShapeCopyPoint(buffer, 0, j, rows - 1, j);  // close the ring
}
