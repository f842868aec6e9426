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

// The points times millimetres per module unit (velorn run's --scale), from
// which the mesh files are built.
inline Grid ScaledGrid(const Grid& grid, double millimetres) {
  Grid scaled = grid;
  if (millimetres != 1)
    for (Dbl3D& p : scaled.Points) p = {p.X * millimetres, p.Y * millimetres, p.Z * millimetres};
  return scaled;
}
