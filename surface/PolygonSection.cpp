#include <bit>
#include <iterator>

#include "surface/Section.h"
#include "surface/SideCountTable.h"

namespace {

// The table's row for a grid of columns, 2^L + 1: 2^L grid intervals around
// the section, L the log2 of columns - 1, exactly, where the log2 of columns
// in single precision rounds to it; -1 for columns of no such form.
constexpr int TableRow(int columns) {
  const auto intervals = static_cast<unsigned>(columns - 1);
  return std::has_single_bit(intervals) ? std::countr_zero(intervals) - 3 : -1;
}

// Every grid has a row.
static_assert([] {
  for (const GridSize grid : AspectRateGrids)
    if (TableRow(grid.Columns) < 0 || TableRow(grid.Columns) >= static_cast<int>(std::size(SideCountTable))) return false;
  return true;
}());

}  // namespace

PolygonSection::PolygonSection(const RingSettings& settings, int columns)
    : Sides(settings.Columns), Points(columns - 1), Twist(settings.Twist), Crystallized(settings.Crystallized) {
  const int* sideCounts = SideCountTable[TableRow(columns)][Sides - 3];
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
