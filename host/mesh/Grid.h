// The used grid of an executed buffer: the module's points, row by row.
#pragma once

#include <cstddef>
#include <vector>

#include "uDbl3D/uDbl3D.h"

struct Grid {
  int RowCount = 0;
  int ColumnCount = 0;
  std::vector<Dbl3D> Points;  // RowCount by ColumnCount, row-major
  const Dbl3D& At(int i, int j) const { return Points[static_cast<size_t>(i) * ColumnCount + j]; }
};
