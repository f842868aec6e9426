#include "host/mesh/SelfIntersection.h"

#include <CGAL/Uncertain.h>
#ifdef VELORN_FILTER_WITHOUT_EXCEPTIONS
#include "host/mesh/UncertainWithoutExceptions.h"
#include <CGAL/Interval_nt.h>
#include <CGAL/MP_Float.h>
#include <CGAL/Simple_cartesian.h>
#endif
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Intersections_3/Segment_3_Triangle_3.h>
#include <CGAL/Intersections_3/Triangle_3_Triangle_3.h>

#include <algorithm>
#include <cmath>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
// A face's bounding box, and the face.
struct Box {
  CGAL::Bbox_3 Bounds;
  int Face;
};

// Calls meet(f, g) once for each pair of boxes that overlap (closed boxes:
// touching counts): sorted by their lower x, each box meets the boxes that
// start before it and have not ended by then.
template <class Meet>
void OverlappingPairs(std::vector<Box>& boxes, Meet meet) {
  std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
    return a.Bounds.xmin() != b.Bounds.xmin() ? a.Bounds.xmin() < b.Bounds.xmin() : a.Face < b.Face;
  });
  std::vector<const Box*> open;
  for (const Box& box : boxes) {
    std::erase_if(open, [&](const Box* o) { return o->Bounds.xmax() < box.Bounds.xmin(); });
    for (const Box* o : open)
      if (CGAL::do_overlap(o->Bounds, box.Bounds)) meet(o->Face, box.Face);
    open.push_back(&box);
  }
}

template <class K>
typename K::Point_3 ToPoint(const Dbl3D& p) { return {p.X, p.Y, p.Z}; }

// Whether the side from v to x of one face runs into the face (v, c1, c2)
// beyond v: x in its plane and within its angle at v.
template <class Point>
bool SideEnters(const Point& v, const Point& x, const Point& c1, const Point& c2) {
  return CGAL::orientation(v, c1, c2, x) == CGAL::COPLANAR && CGAL::coplanar_orientation(v, c1, c2, x) != CGAL::NEGATIVE &&
         CGAL::coplanar_orientation(v, c2, c1, x) != CGAL::NEGATIVE;
}

// Two faces with area cross. Sharing one point v, they meet beyond it only
// where a far side crosses the other face or a side from v runs into it;
// sharing a side, only where they lie in one plane on the same side of it.
template <class K>
bool Cross(const Mesh& mesh, const std::array<int, 3>& f, const std::array<int, 3>& g) {
  using Point = typename K::Point_3;
  using Triangle = typename K::Triangle_3;
  using Segment = typename K::Segment_3;
  int shared = 0, fAt[3], gAt[3];  // positions of the shared vertices in f and g
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b)
      if (f[a] == g[b]) fAt[shared] = a, gAt[shared] = b, ++shared;
  auto point = [&](const std::array<int, 3>& face, int corner) { return ToPoint<K>(mesh.Vertices[face[corner]]); };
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

#ifdef VELORN_FILTER_WITHOUT_EXCEPTIONS
// CGAL's filtered predicates step from interval arithmetic to exact numbers
// by throwing, which a build without exceptions cannot do. Such a build
// (WebAssembly) filters here instead: the predicates in intervals, and where
// one of them could not decide (UncertainWithoutExceptions.h), again in
// exact numbers. The predicates need only sums and products, which MP_Float
// holds exactly, so the answers are the filtered kernel's.
using IntervalKernel = CGAL::Simple_cartesian<CGAL::Interval_nt<false>>;
using ExactKernel = CGAL::Simple_cartesian<CGAL::MP_Float>;

bool Collinear(const Dbl3D& p, const Dbl3D& q, const Dbl3D& r) {
  const UndecidedScope scope;
  const bool fast = CGAL::collinear(ToPoint<IntervalKernel>(p), ToPoint<IntervalKernel>(q), ToPoint<IntervalKernel>(r));
  if (!scope.Undecided()) return fast;
  return CGAL::collinear(ToPoint<ExactKernel>(p), ToPoint<ExactKernel>(q), ToPoint<ExactKernel>(r));
}

bool Crosses(const Mesh& mesh, const std::array<int, 3>& f, const std::array<int, 3>& g) {
  const UndecidedScope scope;
  const bool fast = Cross<IntervalKernel>(mesh, f, g);
  if (!scope.Undecided()) return fast;
  return Cross<ExactKernel>(mesh, f, g);
}
#else
bool Collinear(const Dbl3D& p, const Dbl3D& q, const Dbl3D& r) {
  return CGAL::collinear(ToPoint<Kernel>(p), ToPoint<Kernel>(q), ToPoint<Kernel>(r));
}

bool Crosses(const Mesh& mesh, const std::array<int, 3>& f, const std::array<int, 3>& g) {
  return Cross<Kernel>(mesh, f, g);
}
#endif

}  // namespace

std::vector<int> CrossingFaces(const Mesh& mesh) {
  std::vector<Box> boxes;
  boxes.reserve(mesh.Faces.size());
  for (size_t f = 0; f < mesh.Faces.size(); ++f) {
    bool finite = true;
    for (int v : mesh.Faces[f])
      for (double c : {mesh.Vertices[v].X, mesh.Vertices[v].Y, mesh.Vertices[v].Z}) finite = finite && std::isfinite(c);
    if (!finite) continue;
    const Dbl3D& p = mesh.Vertices[mesh.Faces[f][0]];
    const Dbl3D& q = mesh.Vertices[mesh.Faces[f][1]];
    const Dbl3D& r = mesh.Vertices[mesh.Faces[f][2]];
    if (Collinear(p, q, r)) continue;
    boxes.push_back({ToPoint<Kernel>(p).bbox() + ToPoint<Kernel>(q).bbox() + ToPoint<Kernel>(r).bbox(),
                     static_cast<int>(f)});
  }
  std::vector<char> crossing(mesh.Faces.size(), 0);
  OverlappingPairs(boxes, [&](int f, int g) {
    if (crossing[f] && crossing[g]) return;
    if (Crosses(mesh, mesh.Faces[f], mesh.Faces[g])) crossing[f] = crossing[g] = 1;
  });
  std::vector<int> faces;
  for (size_t f = 0; f < crossing.size(); ++f)
    if (crossing[f]) faces.push_back(static_cast<int>(f));
  return faces;
}
