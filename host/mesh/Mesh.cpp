#include "host/mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <utility>

#include "host/mesh/Vector.h"
#include "uCSType/RingSettings.h"

namespace {

using Key = std::array<unsigned char, sizeof(Dbl3D)>;

// -0 and +0 are one number: points that differ only there are one point.
Key BitsOf(const Dbl3D& p) {
  const Dbl3D q{p.X == 0 ? 0.0 : p.X, p.Y == 0 ? 0.0 : p.Y, p.Z == 0 ? 0.0 : p.Z};
  Key k;
  std::memcpy(k.data(), &q, sizeof q);
  return k;
}

bool IsFinite(const Dbl3D& p) { return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z); }

// The power of two that brings the largest finite coordinate of the points
// below 1, so that products of coordinates neither overflow nor vanish.
// Scaling by it is exact.
int ScaleExponent(const Dbl3D* const* points, size_t count) {
  double largest = 0;
  for (size_t k = 0; k < count; ++k)
    for (double c : {points[k]->X, points[k]->Y, points[k]->Z})
      if (std::isfinite(c)) largest = std::max(largest, std::fabs(c));
  return largest > 0 ? std::ilogb(largest) + 1 : 0;
}

Dbl3D Scaled(const Dbl3D& p, int exponent) {
  return {std::ldexp(p.X, -exponent), std::ldexp(p.Y, -exponent), std::ldexp(p.Z, -exponent)};
}

// The angle of the face at each corner, in radians (0 where undefined).
std::array<double, 3> CornerAngles(const Mesh& mesh, const std::array<int, 3>& f) {
  const Dbl3D* points[3] = {&mesh.Vertices[f[0]], &mesh.Vertices[f[1]], &mesh.Vertices[f[2]]};
  const int exponent = ScaleExponent(points, 3);
  Dbl3D p[3];
  for (int c = 0; c < 3; ++c) p[c] = Scaled(*points[c], exponent);
  std::array<double, 3> angles{};
  for (int c = 0; c < 3; ++c) {
    const Dbl3D a = p[(c + 1) % 3] - p[c], b = p[(c + 2) % 3] - p[c];
    const Dbl3D n = Cross(a, b);
    const double angle = std::atan2(std::sqrt(Dot(n, n)), Dot(a, b));
    angles[c] = std::isfinite(angle) ? angle : 0;
  }
  return angles;
}

struct Corners {  // union-find over face corners: a set is a smooth region around one vertex
  std::vector<int> Parent;
  explicit Corners(size_t n) : Parent(n) { std::iota(Parent.begin(), Parent.end(), 0); }
  int Find(int c) {
    while (Parent[c] != c) c = Parent[c] = Parent[Parent[c]];
    return c;
  }
  void Join(int a, int b) {
    a = Find(a), b = Find(b);
    if (a != b) Parent[std::max(a, b)] = std::min(a, b);
  }
};

// The unit vector (a1 - a0) x (b1 - b0), or zero, for any finite points.
Dbl3D UnitCross(const Dbl3D& a0, const Dbl3D& a1, const Dbl3D& b0, const Dbl3D& b1) {
  const Dbl3D* points[4] = {&a0, &a1, &b0, &b1};
  for (const Dbl3D* p : points)
    if (!IsFinite(*p)) return {0, 0, 0};
  const int e = ScaleExponent(points, 4);
  return Unit(Cross(Scaled(a1, e) - Scaled(a0, e), Scaled(b1, e) - Scaled(b0, e)));
}

// faceNormals: the normal each face lends the points round it. rowOf: the
// grid row of each vertex; alongRing: the vertices before and after it in
// its grid column. roundSection: the section is a circle, smooth all round
// however coarsely the grid samples it.
void AddCreaseNormals(Mesh& mesh, const std::vector<Dbl3D>& faceNormals, const std::vector<int>& rowOf,
                      const std::vector<std::array<int, 2>>& alongRing, bool roundSection) {
  const size_t faces = mesh.Faces.size();

  // Faces join across an edge they share when they meet at no more than the
  // crease angle. The ring is a smooth sweep, and a circular section smooth
  // all round: a coarse grid's angles there are sampling, not edges, so
  // those faces join whenever the crease angle is above 0. A face without
  // area joins its neighbours (it weighs nothing).
  const double pi = 3.141592653589793;
  const double minCos = std::cos(std::min(mesh.CreaseAngle, MaxCreaseAngle) * pi / 180);
  auto smooth = [&](size_t f, size_t g, const std::pair<int, int>& edge) {
    if (!(mesh.CreaseAngle > 0)) return false;
    if (mesh.CreaseAngle >= MaxCreaseAngle || roundSection) return true;
    if (rowOf[edge.first] == rowOf[edge.second]) return true;  // an edge across the ring
    const Dbl3D &a = faceNormals[f], &b = faceNormals[g];
    if (Dot(a, a) == 0 || Dot(b, b) == 0) return true;
    return Dot(a, b) >= minCos;
  };
  std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> edges;  // edge -> (face, corner of its first end)
  for (size_t f = 0; f < faces; ++f)
    for (int c = 0; c < 3; ++c) {
      const int u = mesh.Faces[f][c], v = mesh.Faces[f][(c + 1) % 3];
      edges[{std::min(u, v), std::max(u, v)}].push_back({static_cast<int>(f), c});
    }
  Corners corners(faces * 3);
  auto cornerOf = [&](int f, int vertex) {
    for (int c = 0; c < 3; ++c)
      if (mesh.Faces[f][c] == vertex) return f * 3 + c;
    return -1;
  };
  for (const auto& [edge, users] : edges)
    for (size_t x = 0; x < users.size(); ++x)
      for (size_t y = x + 1; y < users.size(); ++y) {
        const int f = users[x].first, g = users[y].first;
        if (!smooth(f, g, edge)) continue;
        corners.Join(cornerOf(f, edge.first), cornerOf(g, edge.first));
        corners.Join(cornerOf(f, edge.second), cornerOf(g, edge.second));
      }

  // Each region's faces, weighted by their angle at the vertex, give its
  // normal's side, and the normal where the grid gives none. The grid gives
  // the surface's own: across the section, from the region's neighbours in
  // the vertex's row (the side itself at a polygon's corner); along the
  // ring, from the points before and after in the grid column.
  std::vector<Dbl3D> sums(faces * 3, Dbl3D{0, 0, 0});
  std::vector<std::vector<int>> rowMates(faces * 3);
  for (size_t f = 0; f < faces; ++f) {
    const std::array<double, 3> angles = CornerAngles(mesh, mesh.Faces[f]);
    for (int c = 0; c < 3; ++c) {
      const int root = corners.Find(static_cast<int>(f * 3 + c)), v = mesh.Faces[f][c];
      sums[root] = sums[root] + angles[c] * faceNormals[f];
      for (int w : {mesh.Faces[f][(c + 1) % 3], mesh.Faces[f][(c + 2) % 3]})
        if (rowOf[w] == rowOf[v] && std::find(rowMates[root].begin(), rowMates[root].end(), w) == rowMates[root].end())
          rowMates[root].push_back(w);
    }
  }
  auto surfaceNormal = [&](int v, const std::vector<int>& mates) -> Dbl3D {
    if (!(mesh.CreaseAngle > 0) || mates.empty() || mates.size() > 2) return {0, 0, 0};
    const Dbl3D& across0 = mesh.Vertices[mates.size() == 1 ? v : mates[1]];
    return UnitCross(across0, mesh.Vertices[mates[0]], mesh.Vertices[alongRing[v][0]], mesh.Vertices[alongRing[v][1]]);
  };
  std::vector<int> normalOf(faces * 3, -1);
  mesh.FaceNormals.resize(faces);
  for (size_t f = 0; f < faces; ++f)
    for (int c = 0; c < 3; ++c) {
      const int root = corners.Find(static_cast<int>(f * 3 + c));
      if (normalOf[root] < 0) {
        const Dbl3D mean = Unit(sums[root]);
        Dbl3D n = surfaceNormal(mesh.Faces[f][c], rowMates[root]);
        if (Dot(n, mean) < 0) n = -1 * n;
        // Where the grid's normal strays from the faces' (a fold, a
        // collapsed row), the faces' own.
        if (!(Dot(n, mean) > 0.7)) n = mean;
        // Faces that cancel out or have no area: the face's own normal, or
        // any unit vector, so that every normal a file carries is a unit one.
        if (Dot(n, n) == 0) n = faceNormals[f];
        if (Dot(n, n) == 0) n = {0, 0, 1};
        normalOf[root] = static_cast<int>(mesh.Normals.size());
        mesh.Normals.push_back(n);
      }
      mesh.FaceNormals[f][c] = normalOf[root];
    }
}

}  // namespace

Dbl3D FaceNormal(const Mesh& mesh, const std::array<int, 3>& f) {
  const Dbl3D* points[3] = {&mesh.Vertices[f[0]], &mesh.Vertices[f[1]], &mesh.Vertices[f[2]]};
  for (const Dbl3D* p : points)
    if (!IsFinite(*p)) return {0, 0, 0};
  const int exponent = ScaleExponent(points, 3);
  const Dbl3D a = Scaled(*points[0], exponent);
  return Unit(Cross(Scaled(*points[1], exponent) - a, Scaled(*points[2], exponent) - a));
}

double RelativeVolume(const Mesh& mesh) {
  std::vector<const Dbl3D*> points;
  for (const Dbl3D& v : mesh.Vertices)
    if (IsFinite(v)) points.push_back(&v);
  if (points.empty()) return 0;
  const int exponent = ScaleExponent(points.data(), points.size());
  Dbl3D lo = Scaled(*points[0], exponent), hi = lo;
  for (const Dbl3D* p : points) {
    const Dbl3D s = Scaled(*p, exponent);
    lo = {std::min(lo.X, s.X), std::min(lo.Y, s.Y), std::min(lo.Z, s.Z)};
    hi = {std::max(hi.X, s.X), std::max(hi.Y, s.Y), std::max(hi.Z, s.Z)};
  }
  const double extent = std::max({hi.X - lo.X, hi.Y - lo.Y, hi.Z - lo.Z});
  if (!(extent > 0)) return 0;
  const Dbl3D centre = 0.5 * (lo + hi);
  double volume = 0;
  for (const auto& f : mesh.Faces) {
    if (!IsFinite(mesh.Vertices[f[0]]) || !IsFinite(mesh.Vertices[f[1]]) || !IsFinite(mesh.Vertices[f[2]])) continue;
    Dbl3D p[3];
    for (int c = 0; c < 3; ++c) p[c] = (1 / extent) * (Scaled(mesh.Vertices[f[c]], exponent) - centre);
    volume += Dot(p[0], Cross(p[1], p[2])) / 6;
  }
  return volume;
}

Mesh BuildMesh(const Grid& grid, const RingSettings& settings, double creaseAngle) {
  Mesh mesh;
  mesh.CreaseAngle = creaseAngle;
  const int rows = grid.RowCount - 1, columns = grid.ColumnCount - 1;
  std::vector<int> index(static_cast<size_t>(rows) * columns), rowOf, quadOf;
  std::vector<int> texCoordOf(static_cast<size_t>(grid.RowCount) * grid.ColumnCount, -1);
  auto texCoord = [&](const std::array<int, 2>& corner) {
    const auto [i, j] = corner;
    int& k = texCoordOf[static_cast<size_t>(i) * grid.ColumnCount + j];
    if (k < 0) {
      k = static_cast<int>(mesh.TexCoords.size());
      mesh.TexCoords.push_back({static_cast<double>(i) / rows, static_cast<double>(j) / columns});
    }
    return k;
  };
  std::map<Key, int> welded;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const Dbl3D& p = grid.At(i, j);
      const auto [it, added] = welded.emplace(BitsOf(p), static_cast<int>(mesh.Vertices.size()));
      if (added) mesh.Vertices.push_back(p), rowOf.push_back(i);
      index[static_cast<size_t>(i) * columns + j] = it->second;
    }
  }
  auto at = [&](int i, int j) { return index[static_cast<size_t>(i % rows) * columns + (j % columns)]; };
  using Corner = std::array<int, 2>;
  auto add = [&](Corner a, Corner b, Corner c, int quad) {
    const int pa = at(a[0], a[1]), pb = at(b[0], b[1]), pc = at(c[0], c[1]);
    if (pa == pb || pb == pc || pa == pc) return;
    mesh.Faces.push_back({pa, pb, pc}), mesh.FaceGridCorners.push_back({a, b, c}), quadOf.push_back(quad);
    mesh.FaceTexCoords.push_back({texCoord(a), texCoord(b), texCoord(c)});
  };
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const Corner p00{i, j}, p10{i + 1, j}, p11{i + 1, j + 1}, p01{i, j + 1};
      add(p00, p10, p11, i * columns + j);
      add(p00, p11, p01, i * columns + j);
    }
  }
  const bool inward = RelativeVolume(mesh) < 0;
  if (inward) {
    for (auto& f : mesh.Faces) std::swap(f[1], f[2]);
    for (auto& f : mesh.FaceGridCorners) std::swap(f[1], f[2]);
    for (auto& t : mesh.FaceTexCoords) std::swap(t[1], t[2]);
  }
  // Flat faces take their own normals; smooth ones their quad's.
  std::vector<Dbl3D> faceNormals(mesh.Faces.size());
  for (size_t f = 0; f < mesh.Faces.size(); ++f) {
    faceNormals[f] = FaceNormal(mesh, mesh.Faces[f]);
    if (!(creaseAngle > 0)) continue;
    const int i = quadOf[f] / columns, j = quadOf[f] % columns;
    // A quad's two triangles share its normal, from its diagonals.
    const Dbl3D n = UnitCross(mesh.Vertices[at(i, j)], mesh.Vertices[at(i + 1, j + 1)], mesh.Vertices[at(i + 1, j)],
                              mesh.Vertices[at(i, j + 1)]);
    faceNormals[f] = inward ? -1 * n : n;
  }
  std::vector<std::array<int, 2>> alongRing(mesh.Vertices.size());
  for (int i = rows - 1; i >= 0; --i)
    for (int j = columns - 1; j >= 0; --j) alongRing[at(i, j)] = {at(i + rows - 1, j), at(i + 1, j)};
  AddCreaseNormals(mesh, faceNormals, rowOf, alongRing, !IsPolygon(settings.Columns));
  return mesh;
}

VertexArrays SplitVertices(const Mesh& mesh) {
  VertexArrays arrays;
  std::map<std::array<int, 3>, uint32_t> split;  // (vertex, normal, texture coordinate) -> index
  arrays.Triangles.reserve(mesh.Faces.size());
  for (size_t f = 0; f < mesh.Faces.size(); ++f) {
    std::array<uint32_t, 3> triangle;
    for (int c = 0; c < 3; ++c) {
      const int vertex = mesh.Faces[f][c], normal = mesh.FaceNormals[f][c], uv = mesh.FaceTexCoords[f][c];
      const auto [it, added] =
          split.emplace(std::array{vertex, normal, uv}, static_cast<uint32_t>(arrays.Positions.size()));
      if (added) {
        arrays.Positions.push_back(mesh.Vertices[vertex]);
        arrays.Normals.push_back(mesh.Normals[normal]);
        arrays.TexCoords.push_back(mesh.TexCoords[uv]);
      }
      triangle[c] = it->second;
    }
    arrays.Triangles.push_back(triangle);
  }
  return arrays;
}
