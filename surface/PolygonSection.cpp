#include <cmath>

#include "surface/Section.h"
#include "surface/SideCountTable.h"

PolygonSection::PolygonSection(const RingSettings& settings, int columns)
    : Sides(settings.Columns), Points(columns - 1), Twist(settings.Twist), Crystallized(settings.Crystallized) {
  // 2^L grid intervals around the section; log2 in single precision.
  const long l = std::lround(std::log2(static_cast<float>(columns)));
  const int* sideCounts = SideCountTable[l - 3][Sides - 3];
  int j = 0;
  for (int k = 0; k < Sides; ++k) {
    const int n = sideCounts[k];
    for (int m = 0; m < n; ++m, ++j) {
      CornerOf[j] = k;
      CornerWeight[j] = n - m;
      NextWeight[j] = m;
      SideCount[j] = n;
    }
  }
}
