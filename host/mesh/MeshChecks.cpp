/*
 * Turns a mesh, the grid it came from and the ring settings into one-line causes, each "" when its
 * check finds nothing. MeshProblem runs the checks in order and stops at the first cause, while
 * MeshWarnings runs every one and keeps each non-empty line. Float32CollapseCause rounds a copy of
 * the vertices to 32-bit floats and asks FaceAfterMove how each face fares; NoVolumeCause reads
 * RelativeVolume.
 */
#include "host/mesh/MeshChecks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "host/common/PeopleText.h"
#include "host/mesh/FaceOrientation.h"
#include "host/mesh/SelfIntersection.h"
#include "host/mesh/Vector.h"

namespace {

// Exact comparison: -0 and +0 are one point, and a NaN coordinate never matches anything.
bool SamePoint(const Dbl3D& a, const Dbl3D& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

// Below this the surface counts as flat: rounding alone leaves more volume
// than that on a ring folded into a plane.
constexpr double FlatVolume = 1e-9;

// A tube this many times thinner than the ring encloses next to no volume.
constexpr double ThinTube = 1e-3;
// A tube that spans fewer 32-bit steps than this is the cause of their
// collapse.
constexpr double ThinSteps = 1e4;

// The largest side of the bounding box of the finite points.
double Extent(const Mesh& mesh) {
  // Each axis starts empty (lo above hi); an axis with no finite coordinate ends with hi - lo
  // negative infinite, which the 0.0 in the max below turns into 0, as it does for an empty mesh.
  double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (const Dbl3D& v : mesh.Vertices) {
    const double c[3] = {v.X, v.Y, v.Z};
    for (int k = 0; k < 3; ++k)
      if (std::isfinite(c[k])) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
  }
  return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 0.0});
}

}  // namespace

std::string NoTrianglesCause(const Grid& grid, const Mesh& mesh, const RingSettings& settings) {
  if (!mesh.Faces.empty()) return "";
  const int rows = grid.RowCount - 1, columns = grid.ColumnCount - 1;
  // pointSections: each row's points all equal its column 0, so every section is one point;
  // sameRows: every row equals row 0 column by column. The scan skips the last row and column,
  // which repeat the first, and both flags start true.
  bool pointSections = true, sameRows = true;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      pointSections = pointSections && SamePoint(grid.At(i, j), grid.At(i, 0));
      sameRows = sameRows && SamePoint(grid.At(i, j), grid.At(0, j));
    }
  if (pointSections) {
    // R2 exactly 0 is named as such; a non-zero R2 small enough that each section's points are one
    // number gets its value instead.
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
  // Only the largest magnitude is tested: if it becomes a finite float, every smaller one does
  // too. With float32 false, finite doubles pass.
  if (float32 && !std::isfinite(static_cast<float>(largest)))
    return "points reach " + NumberText(largest) + ", beyond the largest 32-bit float (" +
           NumberText(std::numeric_limits<float>::max()) + "), in which programs read mesh files; R1 and R2 are too large";
  return "";
}

std::string Float32CollapseCause(const Mesh& mesh, const RingSettings& settings, double millimetres) {
  Mesh rounded;
  rounded.Vertices.reserve(mesh.Vertices.size());
  double largest = 0;
  for (const Dbl3D& v : mesh.Vertices) {
    // Only vertices are copied, rounded to float and widened back, so each coordinate is the value
    // a 32-bit reader gets; faces index into it through mesh.Faces.
    rounded.Vertices.push_back({static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z)});
    for (double c : {v.X, v.Y, v.Z})
      if (std::isfinite(c)) largest = std::max(largest, std::fabs(c));
  }
  // The distance between neighbouring 32-bit floats at the largest
  // coordinate; points beyond them are UnholdableCoordinates's to name.
  const float top = static_cast<float>(largest);
  if (!std::isfinite(top)) return "";
  // step is the gap from top to the next float up. Example: largest 100 lies in [64, 128), where
  // floats are 2^-17 apart, so step is about 7.6e-6 and thin means across below about 0.076.
  const double step = std::nextafter(top, std::numeric_limits<float>::infinity()) - top;
  // A tube too thin for the steps of the coordinates: its triangles that
  // have no area in doubles either collapse for the same reason.
  const double across = std::fabs(settings.R2) / 64 * millimetres;
  const bool thin = across < ThinSteps * step;
  int broken = 0;
  for (const auto& f : mesh.Faces) {
    const std::array<Dbl3D, 3> before = {mesh.Vertices[f[0]], mesh.Vertices[f[1]], mesh.Vertices[f[2]]};
    const std::array<Dbl3D, 3> after = {rounded.Vertices[f[0]], rounded.Vertices[f[1]], rounded.Vertices[f[2]]};
    const FaceFate fate = FaceAfterMove(before, after);
    // A face already without area in doubles counts only when the tube is thin, as rounding is
    // then its cause too; any other face counts when FaceAfterMove finds it collapsed or turned
    // over.
    if (fate == FaceFate::NoArea ? thin : fate == FaceFate::Collapsed) ++broken;
  }
  if (broken == 0) return "";
  const std::string what = std::to_string(broken) + " of " + std::to_string(mesh.Faces.size()) +
                           " triangles collapse or turn over when rounded to 32-bit coordinates, whose steps are " +
                           NumberText(step) + " at " + NumberText(largest);
  if (thin)
    return "the tube is " + NumberText(across) + " across (R2 " + NumberText(settings.R2) + "), too thin for 32-bit floats: " + what;
  return what;
}

std::string NoVolumeCause(const Mesh& mesh, const RingSettings& settings, double millimetres) {
  // No faces is NoTrianglesCause's case; the volume is taken as an absolute value, so either
  // orientation passes when above FlatVolume.
  if (mesh.Faces.empty() || !(std::fabs(RelativeVolume(mesh)) < FlatVolume)) return "";
  if (settings.Type == -1) return "Type is -1: the ring lies flat in one plane and encloses no volume";
  const double across = std::fabs(settings.R2) / 64 * millimetres, size = Extent(mesh);
  // across is the width used in Float32CollapseCause, set against the largest bounding-box side:
  // in a ring 100 wide, a tube under 0.1 across counts as thin.
  if (across < ThinTube * size)
    return "the tube is " + NumberText(across) + " across (R2 " + NumberText(settings.R2) + ") in a ring " + NumberText(size) +
           " wide: it encloses next to no volume";
  std::string cause = "the surface encloses no volume: it lies flat or folds back over itself";
  if (std::fabs(settings.R1) + std::fabs(settings.R2) >= 127)
    cause += " (R1 + R2 reaches 127: the tube meets the ring's axis)";
  return cause;
}

std::string SelfIntersectionCause(const Mesh& mesh, const std::vector<int>& crossingFaces) {
  if (crossingFaces.empty()) return "";
  return "the tube passes through itself: " + std::to_string(crossingFaces.size()) + " of " +
         std::to_string(mesh.Faces.size()) + " triangles";
}

std::string MeshProblem(const Grid& grid, const Mesh& mesh, const RingSettings& settings, bool float32Range,
                        bool float32Points, double millimetres) {
  std::string problem = NoTrianglesCause(grid, mesh, settings);
  if (problem.empty()) problem = UnholdableCoordinates(mesh, float32Range);
  // The first non-empty cause wins; the 32-bit collapse is checked only when float32Points is set.
  if (problem.empty() && float32Points) problem = Float32CollapseCause(mesh, settings, millimetres);
  return problem;
}

std::string WindingsCause(const RingSettings& settings) {
  // (Type + 1) * Count - 1 held in 64 bits, compared with the 32-bit count CoreWindings returns;
  // any difference is reported.
  const int64_t written = (int64_t{settings.Type} + 1) * settings.Count - 1;
  const int32_t windings = CoreWindings(settings);
  std::string cause;
  if (written != windings)
    cause = "Type " + std::to_string(settings.Type) + " and Count " + std::to_string(settings.Count) + " make " +
            std::to_string(written) + " windings of the core, beyond 32 bits: the module winds it " +
            std::to_string(windings) + " times";
  // Row i turns the core by i * W / rows of a winding: W and W plus a
  // multiple of rows draw the same ring, and no more than rows / 2 can be
  // told apart.
  const int64_t rows = GridOfAspectRate(settings.AspectRate).Rows - 1;
  if (2 * std::abs(int64_t{windings}) > rows) {
    // seen maps W into [0, rows), then into (-rows/2, rows/2]. Example with rows 100: W 130 gives
    // 30; W 170 gives 70, then -30; W -130 gives -30 % 100 = -30, then 70, then -30.
    int64_t seen = ((windings % rows) + rows) % rows;
    if (2 * seen > rows) seen -= rows;
    // Without a 32-bit difference the line opens with the winding count; after one, it continues
    // that sentence.
    cause += (cause.empty() ? "the core winds " + std::to_string(windings) + " times around the base circle" : "") +
             ", more than " + std::to_string(rows) + " rows can follow: the ring is drawn as with " +
             std::to_string(seen) + (seen == 1 || seen == -1 ? " winding" : " windings");
  }
  return cause;
}

std::vector<std::string> MeshWarnings(const Grid& grid, const Mesh& mesh, const RingSettings& settings,
                                      double millimetres, bool findCrossings) {
  std::vector<std::string> warnings;
  // Unlike MeshProblem, every check here runs and each non-empty cause is kept in this order; the
  // range check always assumes 32-bit floats, and CrossingFaces runs only when findCrossings is
  // set.
  for (const std::string& w : {WindingsCause(settings), NoTrianglesCause(grid, mesh, settings),
                               UnholdableCoordinates(mesh, true), Float32CollapseCause(mesh, settings, millimetres),
                               NoVolumeCause(mesh, settings, millimetres),
                               findCrossings ? SelfIntersectionCause(mesh, CrossingFaces(mesh)) : ""})
    if (!w.empty()) warnings.push_back(w);
  return warnings;
}
