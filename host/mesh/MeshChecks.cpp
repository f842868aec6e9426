#include "host/mesh/MeshChecks.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "host/common/PeopleText.h"
#include "host/mesh/SelfIntersection.h"

namespace {

bool SamePoint(const Dbl3D& a, const Dbl3D& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

// Below this the surface counts as flat: rounding alone leaves more volume
// than that on a ring folded into a plane.
constexpr double FlatVolume = 1e-9;

}  // namespace

std::string NoTrianglesCause(const Grid& grid, const Mesh& mesh, const RingSettings& settings) {
  if (!mesh.Faces.empty()) return "";
  const int rows = grid.RowCount - 1, columns = grid.ColumnCount - 1;
  bool pointSections = true, sameRows = true;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      pointSections = pointSections && SamePoint(grid.At(i, j), grid.At(i, 0));
      sameRows = sameRows && SamePoint(grid.At(i, j), grid.At(0, j));
    }
  if (pointSections) {
    if (settings.R2 == 0) return "R2 is 0: the tube has no thickness, so the surface has no triangles";
    return "R2 is " + NumberText(settings.R2) + ": too small for the tube to have any thickness, so the surface has no triangles";
  }
  if (sameRows) {
    if (settings.Type == -1 && settings.R1 == 0)
      return "Type is -1 and R1 is 0: every row is the same cross-section, so the ring has no length and no triangles";
    return "every row is the same cross-section: the ring has no length, so the surface has no triangles";
  }
  return "every triangle of the grid collapses to a line or a point, so the surface has no triangles";
}

std::string UnholdableCoordinates(const Mesh& mesh, bool float32) {
  double largest = 0;
  for (const Dbl3D& v : mesh.Vertices)
    for (double c : {v.X, v.Y, v.Z}) {
      if (!std::isfinite(c)) return "the module wrote points that are not finite numbers (" + NumberText(c) + ")";
      largest = std::max(largest, std::fabs(c));
    }
  if (float32 && !std::isfinite(static_cast<float>(largest)))
    return "points reach " + NumberText(largest) + ", beyond the largest 32-bit float (" +
           NumberText(std::numeric_limits<float>::max()) + ") that STL, PLY and glTF hold; R1 and R2 are too large";
  return "";
}

std::string NoVolumeCause(const Mesh& mesh, const RingSettings& settings) {
  if (mesh.Faces.empty() || !(std::fabs(RelativeVolume(mesh)) < FlatVolume)) return "";
  if (settings.Type == -1) return "Type is -1: the ring lies flat in one plane and encloses no volume";
  return "the surface encloses no volume: it lies flat or folds back over itself (as where R1 + R2 reaches 127)";
}

std::string SelfIntersectionCause(const Mesh& mesh, const std::vector<int>& crossingFaces) {
  if (crossingFaces.empty()) return "";
  return "the tube passes through itself: " + std::to_string(crossingFaces.size()) + " of " +
         std::to_string(mesh.Faces.size()) + " triangles";
}

std::vector<std::string> MeshWarnings(const Grid& grid, const Mesh& mesh, const RingSettings& settings) {
  std::vector<std::string> warnings;
  for (const std::string& w : {NoTrianglesCause(grid, mesh, settings), UnholdableCoordinates(mesh, true),
                               NoVolumeCause(mesh, settings), SelfIntersectionCause(mesh, CrossingFaces(mesh))})
    if (!w.empty()) warnings.push_back(w);
  return warnings;
}
