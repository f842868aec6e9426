/*
 * Turns the closed grid into a welded triangle mesh whose faces point outward, with a unit normal
 * per vertex. BuildMesh maps each used grid point to a vertex index through a map keyed on the
 * point's raw bytes. It then makes two triangles per quad, taking indices modulo the used row and
 * column counts, and drops triangles with a repeated index. It flips every face if SignedVolume
 * comes out negative, and finally sums face cross products into vertex normals.
 */
#include "host/Mesh.h"

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "host/Vector.h"

namespace {

using Key = std::array<unsigned char, sizeof(Dbl3D)>;

// The key is the exact bytes, so 0.0 and -0.0 stay separate vertices while equal values with equal
// bits always weld.
Key BitsOf(const Dbl3D& p) {
  Key k;
  std::memcpy(k.data(), &p, sizeof p);
  return k;
}

}  // namespace

Dbl3D FaceNormal(const Mesh& mesh, const std::array<int, 3>& f) {
  const Dbl3D& a = mesh.Vertices[f[0]];
  return Unit(Cross(mesh.Vertices[f[1]] - a, mesh.Vertices[f[2]] - a));
}

double SignedVolume(const Mesh& mesh) {
  double volume = 0;
  for (const auto& f : mesh.Faces)
    volume += Dot(mesh.Vertices[f[0]], Cross(mesh.Vertices[f[1]], mesh.Vertices[f[2]])) / 6;
  return volume;
}

Mesh BuildMesh(const Grid& grid) {
  Mesh mesh;
  const int rows = grid.RowCount - 1, columns = grid.ColumnCount - 1;
  std::vector<int> index(static_cast<size_t>(rows) * columns);
  std::map<Key, int> welded;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const Dbl3D& p = grid.At(i, j);
      // On a duplicate key emplace adds nothing and returns the existing entry, so it->second is
      // the first copy's index.
      const auto [it, added] = welded.emplace(BitsOf(p), static_cast<int>(mesh.Vertices.size()));
      if (added) mesh.Vertices.push_back(p);
      index[static_cast<size_t>(i) * columns + j] = it->second;
    }
  }
  // Row index rows wraps to row 0 and column index columns to column 0, which closes the quads of
  // the last row and column.
  auto at = [&](int i, int j) { return index[static_cast<size_t>(i % rows) * columns + (j % columns)]; };
  auto add = [&](int a, int b, int c) {
    if (a != b && b != c && a != c) mesh.Faces.push_back({a, b, c});
  };
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const int p00 = at(i, j), p10 = at(i + 1, j), p11 = at(i + 1, j + 1), p01 = at(i, j + 1);
      add(p00, p10, p11);
      add(p00, p11, p01);
    }
  }
  // Swapping two corners of every face reverses each winding and so negates the volume.
  if (SignedVolume(mesh) < 0)
    for (auto& f : mesh.Faces) std::swap(f[1], f[2]);

  // Vertex normals: the area-weighted mean of the faces around the vertex.
  std::vector<Dbl3D> sums(mesh.Vertices.size(), Dbl3D{0, 0, 0});
  for (const auto& f : mesh.Faces) {
    const Dbl3D& a = mesh.Vertices[f[0]];
    const Dbl3D n = Cross(mesh.Vertices[f[1]] - a, mesh.Vertices[f[2]] - a);
    if (!std::isfinite(n.X) || !std::isfinite(n.Y) || !std::isfinite(n.Z)) continue;
    for (int v : f) sums[v] = sums[v] + n;
  }
  mesh.Normals.reserve(sums.size());
  for (const Dbl3D& s : sums) mesh.Normals.push_back(Unit(s));
  return mesh;
}
