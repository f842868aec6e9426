// Where the surface passes through itself, against a count of its own: every
// pair of faces, intersected with exact constructions; and which faces
// collapse or turn over in 32-bit floats, against exact normals.
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Intersections_3/Triangle_3_Triangle_3.h>

#include <algorithm>
#include <vector>

#include "host/mesh/FaceOrientation.h"
#include "host/mesh/MeshChecks.h"
#include "host/mesh/SelfIntersection.h"
#include "tests/ReferenceRing.h"

namespace {

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Point = Kernel::Point_3;

Point ToPoint(const Dbl3D& p) { return {p.X, p.Y, p.Z}; }

// Whether faces that share the vertex v (and maybe one more) have nothing
// else in common: a plane through v and a side from it has the faces'
// other vertices strictly on either side. The planes tried also contain a
// rough normal at v; any plane through v serves, as each side is decided
// exactly.
bool Apart(const Kernel::Triangle_3& t, const Kernel::Triangle_3& u, const Point& v) {
  const auto normal = [](const Kernel::Triangle_3& x) {
    return CGAL::cross_product(x[1] - x[0], x[2] - x[0]);
  };
  const Point up = v + (normal(t) + normal(u));
  std::vector<Point> rest[2];
  for (int c = 0; c < 3; ++c) {
    if (t[c] != v) rest[0].push_back(t[c]);
    if (u[c] != v) rest[1].push_back(u[c]);
  }
  for (const auto& own : rest)
    for (const Point& x : own) {
      if (CGAL::collinear(v, up, x)) continue;
      for (int sign : {1, -1}) {
        bool apart = true;
        for (const Point& p : rest[0]) apart = apart && (p == x || CGAL::orientation(v, up, x, p) * sign > 0);
        for (const Point& p : rest[1]) apart = apart && (p == x || CGAL::orientation(v, up, x, p) * sign < 0);
        if (apart) return true;
      }
    }
  return false;
}

// The faces that have more in common with another face than the vertices
// they share: the intersection of every pair with overlapping bounds, built
// exactly, compared with those vertices. Faces that share a vertex and lie
// on one side of the other's plane meet only there, which saves most of the
// building.
std::vector<int> CountedCrossings(const Mesh& mesh) {
  const size_t n = mesh.Faces.size();
  std::vector<Kernel::Triangle_3> triangles;
  std::vector<CGAL::Bbox_3> bounds;
  std::vector<bool> flat(n);
  for (size_t f = 0; f < n; ++f) {
    const auto& v = mesh.Faces[f];
    triangles.emplace_back(ToPoint(mesh.Vertices[v[0]]), ToPoint(mesh.Vertices[v[1]]), ToPoint(mesh.Vertices[v[2]]));
    bounds.push_back(triangles[f].bbox());
    flat[f] = triangles[f].is_degenerate();
  }
  std::vector<bool> crossing(n);
  for (size_t f = 0; f < n; ++f)
    for (size_t g = f + 1; g < n; ++g) {
      if (flat[f] || flat[g] || !CGAL::do_overlap(bounds[f], bounds[g])) continue;
      std::vector<Point> shared;
      for (int a : mesh.Faces[f])
        if (std::count(mesh.Faces[g].begin(), mesh.Faces[g].end(), a)) shared.push_back(ToPoint(mesh.Vertices[a]));
      if (shared.empty()) {
        if (CGAL::do_intersect(triangles[f], triangles[g])) crossing[f] = crossing[g] = true;
        continue;
      }
      if (shared.size() < 3 && Apart(triangles[f], triangles[g], shared[0])) continue;
      const auto meet = CGAL::intersection(triangles[f], triangles[g]);
      if (!meet) continue;
      bool onlyShared = false;
      if (const Point* p = boost::get<Point>(&*meet)) onlyShared = shared.size() == 1 && *p == shared[0];
      if (const Kernel::Segment_3* s = boost::get<Kernel::Segment_3>(&*meet))
        onlyShared = shared.size() == 2 && ((s->source() == shared[0] && s->target() == shared[1]) ||
                                            (s->source() == shared[1] && s->target() == shared[0]));
      if (!onlyShared) crossing[f] = crossing[g] = true;
    }
  std::vector<int> faces;
  for (size_t f = 0; f < n; ++f)
    if (crossing[f]) faces.push_back(static_cast<int>(f));
  return faces;
}

TEST(MeshCrossings, OnlyWhereTheTubePassesThroughItself) {
  struct Case {
    const char* Name;
    RingSettings S;
    int Crossing;  // faces; MeshLab counts the same for the ones that cross
  };
  auto with = [](auto change) {
    RingSettings s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"defaults", {}, 0},
      {"Type 1", with([](RingSettings& s) { s.Type = 1; }), 0},
      {"Type 2", with([](RingSettings& s) { s.Type = 2; }), 0},
      {"Type 2, pentagon", with([](RingSettings& s) { s.Type = 2, s.Columns = 5; }), 0},
      {"Type 1, Aspect rate 2", with([](RingSettings& s) { s.Type = 1, s.AspectRate = 2; }), 0},
      {"Type 5", with([](RingSettings& s) { s.Type = 5; }), 1972},
      {"Type 100", with([](RingSettings& s) { s.Type = 100; }), 1554},
      {"Type 5, Count 7, Aspect rate 2", with([](RingSettings& s) { s.Type = 5, s.Count = 7, s.AspectRate = 2; }), 1692},
      {"R2 1e6", with([](RingSettings& s) { s.R2 = 1e6; }), 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const reference::Grid r = reference::Ring(c.S);
    const Grid grid{r.N, r.M, r.Points};
    const Mesh mesh = BuildMesh(grid, c.S);
    const std::vector<int> found = CrossingFaces(mesh);
    EXPECT_EQ(found, CountedCrossings(mesh));
    EXPECT_EQ(static_cast<int>(found.size()), c.Crossing);
    const std::string warning = SelfIntersectionCause(mesh, found);
    EXPECT_EQ(warning.empty(), c.Crossing == 0) << warning;
  }
}

// Each face's fate in 32-bit floats is the one exact normals give: no area
// before, or a positive product of the normals before and after.
TEST(MeshCrossings, FacesInFloatsAsExactNormalsSay) {
  auto with = [](auto change) {
    RingSettings s;
    change(s);
    return s;
  };
  const struct {
    const char* Name;
    RingSettings S;
    int Broken;  // faces with an area that lose it or turn over
  } cases[] = {
      {"defaults", {}, 0},
      {"Type -1", with([](RingSettings& s) { s.Type = -1; }), 80},
      {"R2 1e-6", with([](RingSettings& s) { s.R2 = 1e-6; }), -1},
      {"R1 1e38", with([](RingSettings& s) { s.R1 = 1e38; }), 0},
      {"Type 5, pentagon", with([](RingSettings& s) { s.Type = 5, s.Columns = 5, s.Twist = 1; }), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const reference::Grid r = reference::Ring(c.S);
    const Mesh mesh = BuildMesh(Grid{r.N, r.M, r.Points}, c.S);
    // Rounded before CGAL's exact numbers run: they may leave the rounding
    // mode upward between their steps.
    std::vector<Dbl3D> rounded;
    for (const Dbl3D& v : mesh.Vertices)
      rounded.push_back({static_cast<float>(v.X), static_cast<float>(v.Y), static_cast<float>(v.Z)});
    int broken = 0;
    for (const auto& f : mesh.Faces) {
      std::array<Dbl3D, 3> before, after;
      for (int k = 0; k < 3; ++k) before[k] = mesh.Vertices[f[k]], after[k] = rounded[f[k]];
      const auto normal = [](const std::array<Dbl3D, 3>& t) {
        return CGAL::cross_product(ToPoint(t[1]) - ToPoint(t[0]), ToPoint(t[2]) - ToPoint(t[0]));
      };
      const Kernel::Vector_3 n = normal(before);
      const FaceFate want = n == CGAL::NULL_VECTOR                                              ? FaceFate::NoArea
                            : CGAL::sign(CGAL::scalar_product(n, normal(after))) == CGAL::POSITIVE ? FaceFate::Kept
                                                                                                   : FaceFate::Collapsed;
      EXPECT_EQ(FaceAfterMove(before, after), want);
      broken += want == FaceFate::Collapsed;
    }
    if (c.Broken >= 0) EXPECT_EQ(broken, c.Broken);
  }
}

}  // namespace
