/*
 * Copies the grid a module wrote from its shape buffer into a Grid, row by row, after checking the
 * size the buffer reports.
 */
#include <string>

#include "host/module/Execution.h"
#include "uCSType/uCSType.h"

MaybeFailure ReadGrid(std::span<const uint8_t> buffer, Grid& grid) {
  grid.RowCount = ShapeGetRowCount(buffer.data());
  grid.ColumnCount = ShapeGetColumnCount(buffer.data());
  // Sizes outside 2 to SHAPE_GRID_SIZE are rejected before Points is sized or any point is read.
  if (grid.RowCount < 2 || grid.RowCount > SHAPE_GRID_SIZE || grid.ColumnCount < 2 ||
      grid.ColumnCount > SHAPE_GRID_SIZE) {
    return Failure("the module wrote an impossible grid size " + std::to_string(grid.RowCount) + " by " +
                   std::to_string(grid.ColumnCount));
  }
  grid.Points.resize(static_cast<size_t>(grid.RowCount) * grid.ColumnCount);
  for (int i = 0; i < grid.RowCount; ++i)
    for (int j = 0; j < grid.ColumnCount; ++j)
      grid.Points[static_cast<size_t>(i) * grid.ColumnCount + j] = ShapeGetPoint(buffer.data(), i, j);
  return std::nullopt;
}
