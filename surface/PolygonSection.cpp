#include <bit>
#include <iterator>

#include "surface/Section.h"
#include "surface/SideCountTable.h"

// Every grid's columns are 2^L + 1, with L a row of the table.
static_assert([] {
  for (const GridSize grid : AspectRateGrids) {
    const auto intervals = static_cast<unsigned>(grid.Columns - 1);
    const int l = std::countr_zero(intervals);
    if (!std::has_single_bit(intervals) || l < 3 || l - 3 >= static_cast<int>(std::size(SideCountTable))) return false;
  }
  return true;
}());

PolygonSection::PolygonSection(const RingSettings& settings, int columns)
    : Sides(settings.Columns), Points(columns - 1), Twist(settings.Twist), Crystallized(settings.Crystallized) {
  // 2^L grid intervals around the section: L is the log2 of columns - 1,
  // exactly, where the log2 of columns in single precision rounds to it.
  const int l = std::countr_zero(static_cast<unsigned>(columns - 1));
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
