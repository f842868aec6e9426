#include "host/mesh/SelfIntersection.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Intersections_3/Segment_3_Triangle_3.h>
#include <CGAL/Intersections_3/Triangle_3_Triangle_3.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;
using Triangle = Kernel::Triangle_3;
using Segment = Kernel::Segment_3;

// A face's bounds, closed: faces that only touch have touching bounds.
struct Box {
  CGAL::Bbox_3 Bounds;
  int Face;
};

Point ToPoint(const Dbl3D& p) { return {p.X, p.Y, p.Z}; }

// Whether the side from v to x of one face runs into the face (v, c1, c2)
// beyond v: x in its plane and within its angle at v.
bool SideEnters(const Point& v, const Point& x, const Point& c1, const Point& c2) {
  return CGAL::orientation(v, c1, c2, x) == CGAL::COPLANAR && CGAL::coplanar_orientation(v, c1, c2, x) != CGAL::NEGATIVE &&
         CGAL::coplanar_orientation(v, c2, c1, x) != CGAL::NEGATIVE;
}

// Two faces with area cross. Sharing one point v, they meet beyond it only
// where a far side crosses the other face or a side from v runs into it;
// sharing a side, only where they lie in one plane on the same side of it.
bool Cross(const Mesh& mesh, const std::array<int, 3>& f, const std::array<int, 3>& g) {
  int shared = 0, fAt[3], gAt[3];  // positions of the shared vertices in f and g
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      if (f[a] == g[b]) fAt[shared] = a, gAt[shared] = b, ++shared;
  auto point = [&](const std::array<int, 3>& face, int corner) { return ToPoint(mesh.Vertices[face[corner]]); };
  if (shared == 3) return true;
  if (shared == 2) {
    const int a = 3 - fAt[0] - fAt[1], b = 3 - gAt[0] - gAt[1];
    const Point u = point(f, fAt[0]), w = point(f, fAt[1]), p = point(f, a), q = point(g, b);
    return CGAL::orientation(u, w, p, q) == CGAL::COPLANAR && CGAL::coplanar_orientation(u, w, p, q) == CGAL::POSITIVE;
  }
  const Triangle tf(point(f, 0), point(f, 1), point(f, 2)), tg(point(g, 0), point(g, 1), point(g, 2));
  if (shared == 0) return CGAL::do_intersect(tf, tg);
  const Point v = point(f, fAt[0]);
  const Point f1 = point(f, (fAt[0] + 1) % 3), f2 = point(f, (fAt[0] + 2) % 3);
  const Point g1 = point(g, (gAt[0] + 1) % 3), g2 = point(g, (gAt[0] + 2) % 3);
  return CGAL::do_intersect(Segment(f1, f2), tg) || CGAL::do_intersect(Segment(g1, g2), tf) ||
         SideEnters(v, f1, g1, g2) || SideEnters(v, f2, g1, g2) || SideEnters(v, g1, f1, f2) ||
         SideEnters(v, g2, f1, f2);
}

// Calls meet(f, g) once for every pair of boxes that overlap or touch: a
// sweep along x over the boxes sorted by their lower x, each box met by the
// ones that start before it ends.
void OverlappingPairs(std::vector<Box>& boxes, const std::function<void(int, int)>& meet) {
  std::sort(boxes.begin(), boxes.end(),
            [](const Box& a, const Box& b) { return a.Bounds.xmin() < b.Bounds.xmin(); });
  for (size_t i = 0; i < boxes.size(); ++i) {
    const CGAL::Bbox_3& a = boxes[i].Bounds;
    for (size_t j = i + 1; j < boxes.size() && boxes[j].Bounds.xmin() <= a.xmax(); ++j) {
      const CGAL::Bbox_3& b = boxes[j].Bounds;
      if (a.ymin() <= b.ymax() && b.ymin() <= a.ymax() && a.zmin() <= b.zmax() && b.zmin() <= a.zmax())
        meet(boxes[i].Face, boxes[j].Face);
    }
  }
}

}  // namespace

std::vector<int> CrossingFaces(const Mesh& mesh) {
  std::vector<Box> boxes;
  boxes.reserve(mesh.Faces.size());
  for (size_t f = 0; f < mesh.Faces.size(); ++f) {
    bool finite = true;
    for (int v : mesh.Faces[f])
      for (double c : {mesh.Vertices[v].X, mesh.Vertices[v].Y, mesh.Vertices[v].Z}) finite = finite && std::isfinite(c);
    if (!finite) continue;
    const Point p = ToPoint(mesh.Vertices[mesh.Faces[f][0]]), q = ToPoint(mesh.Vertices[mesh.Faces[f][1]]),
                r = ToPoint(mesh.Vertices[mesh.Faces[f][2]]);
    if (CGAL::collinear(p, q, r)) continue;
    boxes.push_back({p.bbox() + q.bbox() + r.bbox(), static_cast<int>(f)});
  }
  std::vector<char> crossing(mesh.Faces.size(), 0);
  OverlappingPairs(boxes, [&](int f, int g) {
    if (crossing[f] && crossing[g]) return;
    if (Cross(mesh, mesh.Faces[f], mesh.Faces[g])) crossing[f] = crossing[g] = 1;
  });
  std::vector<int> faces;
  for (size_t f = 0; f < crossing.size(); ++f)
    if (crossing[f]) faces.push_back(static_cast<int>(f));
  return faces;
}
