#include "surface/SweepRing.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "surface/Section.h"
#include "surface/Trig.h"
#include "uCSType/uCSType.h"

void SweepRing(const RingSettings& settings, void* buffer) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  bytes[SHAPE_RESULT_FLAG_OFFSET] = 1;

  const double a = settings.R1 / 128;  // radius of the core's winding
  const double b = settings.R2 / 128;  // tube radius
  const double c = 0.9921875 - (a + b);  // base circle; 127/128 is the outer radius

  int32_t n = 33;
  int32_t m = 33;
  if (settings.AspectRate == 1) {
    n = 65, m = 17;
  } else if (settings.AspectRate == 2) {
    n = 129, m = 9;
  }
  std::memcpy(bytes + SHAPE_ROW_COUNT_OFFSET, &n, sizeof n);
  std::memcpy(bytes + SHAPE_COLUMN_COUNT_OFFSET, &m, sizeof m);

  // Turns and windings wrap in 32 bits.
  const auto turns = static_cast<int32_t>(static_cast<uint32_t>(settings.Type) + 1u);
  const auto windings =
      static_cast<int32_t>(static_cast<uint32_t>(turns) * static_cast<uint32_t>(settings.Count) - 1u);
  const double dTheta = (static_cast<double>(turns) * TwoPi) / (n - 1);
  const double dPsi = (static_cast<double>(windings) * TwoPi) / (n - 1);

  SectionAngles angles;
  if (!IsPolygon(settings.Columns)) ComputeCircleAngles(m, angles);

  RowState row{};
  row.N = n;
  row.M = m;
  row.B = b;
  for (int i = 0; i < n - 1; ++i) {
    const double theta = dTheta * i;
    const double psi = dPsi * i;
    row.I = i;
    row.SinTheta = Sin(theta);
    row.CosTheta = Cos(theta);
    // With as many windings as turns (the default) the two angles are the
    // same double in every row.
    const bool same = std::bit_cast<uint64_t>(psi) == std::bit_cast<uint64_t>(theta);
    row.Rho0 = c + a * (same ? row.SinTheta : Sin(psi));
    row.Z0 = a * (same ? row.CosTheta : Cos(psi));
    BuildSection(settings, row, angles, buffer);
    ShapeCopyPoint(buffer, i, 0, i, m - 1);  // close the cross-section
  }
  for (int j = 0; j < m; ++j) ShapeCopyPoint(buffer, 0, j, n - 1, j);  // close the ring
}
