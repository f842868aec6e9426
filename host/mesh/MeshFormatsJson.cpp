// The module's closed grid as JSON.
#include <cmath>

#include "host/mesh/MeshFormatsText.h"

// The row and column counts come before Points so that a reader can size the grid first; with zero
// rows the text ends "Points": [\n]}.
std::string JsonFile(const MeshExport& in) {
  const Grid& grid = in.ModuleGrid;
  std::string out = "{\"format\": \"velorn-grid\", \"version\": 1, \"RowCount\": " + std::to_string(grid.RowCount) +
                    ", \"ColumnCount\": " + std::to_string(grid.ColumnCount) + ", \"Points\": [";
  // Each row goes on its own line, with a comma before every row but the first, so a 2 by 3 grid
  // gives two lines, each of three [X, Y, Z] triples.
  for (int i = 0; i < grid.RowCount; ++i) {
    out += i == 0 ? "\n  [" : ",\n  [";
    for (int j = 0; j < grid.ColumnCount; ++j) {
      const Dbl3D& p = grid.At(i, j);
      out += j == 0 ? "[" : ", [";
      bool first = true;
      for (double c : {p.X, p.Y, p.Z}) {
        if (!first) out += ", ";
        first = false;
        // JSON has no infinities or NaNs.
        if (std::isfinite(c)) AppendDouble(out, c); else out += "null";
      }
      out += ']';
    }
    out += ']';
  }
  out += "\n]}\n";
  return out;
}
