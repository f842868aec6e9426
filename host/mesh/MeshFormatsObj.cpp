// Wavefront OBJ.
#include <numeric>
#include <map>
#include <utility>

#include "host/mesh/MeshFormatsText.h"

namespace {

// The smoothing group of each face: faces that share an edge and the
// normals at both its ends are in one group (0: a face alone, drawn flat).
std::vector<int> SmoothingGroups(const Mesh& mesh) {
  // A union-find over faces, in which each face starts as its own root.
  const size_t faces = mesh.Faces.size();
  std::vector<int> parent(faces);
  std::iota(parent.begin(), parent.end(), 0);
  // Path halving: each step points the face at its grandparent, which shortens later searches.
  auto find = [&](int f) {
    while (parent[f] != f) f = parent[f] = parent[parent[f]];
    return f;
  };
  // edge -> the first face that has it, and that face's normals at its ends
  std::map<std::pair<int, int>, std::pair<int, std::pair<int, int>>> seen;
  std::vector<bool> joined(faces, false);
  for (size_t f = 0; f < faces; ++f)
    for (int c = 0; c < 3; ++c) {
      const int d = (c + 1) % 3;
      int u = mesh.Faces[f][c], v = mesh.Faces[f][d], nu = mesh.FaceNormals[f][c], nv = mesh.FaceNormals[f][d];
      // The edge is keyed lowest point first, so that both faces on it find one key, and the
      // normals swap with their ends. For example, edge (7, 3) with normals (2, 5) becomes (3, 7)
      // with (5, 2).
      if (u > v) std::swap(u, v), std::swap(nu, nv);
      const auto [it, added] = seen.emplace(std::pair{u, v}, std::pair{static_cast<int>(f), std::pair{nu, nv}});
      // Only the first face on an edge is stored, and a face joins it only when the normals at
      // both ends match; a mismatch is a sharp edge.
      if (added || it->second.second != std::pair{nu, nv}) continue;
      const int a = find(static_cast<int>(f)), b = find(it->second.first);
      // The smaller root wins, so each set's root is its lowest face.
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
      joined[f] = joined[it->second.first] = true;
    }
  std::vector<int> group(faces, 0);
  std::map<int, int> numbers;
  for (size_t f = 0; f < faces; ++f)
    if (joined[f]) group[f] = numbers.emplace(find(static_cast<int>(f)), static_cast<int>(numbers.size()) + 1).first->second;
  return group;
}

}  // namespace

std::string ObjFile(const MeshExport& in) {
  const Mesh& mesh = in.Millimetres;
  std::string out = std::string("# ") + RingName + ": " + FrameText(in.Up) + "\no " + RingName + '\n';
  for (const Dbl3D& v : mesh.Vertices) out += "v ", AppendTriple(out, Oriented(v, in.Up)), out += '\n';
  for (const auto& t : mesh.TexCoords) out += "vt ", AppendDouble(out, t[0]), out += ' ', AppendDouble(out, t[1]), out += '\n';
  for (const Dbl3D& n : mesh.Normals) out += "vn ", AppendTriple(out, Oriented(n, in.Up)), out += '\n';
  const std::vector<int> groups = SmoothingGroups(mesh);
  // Starting at -1 makes the first face always write an "s" line.
  int group = -1;
  for (size_t f = 0; f < mesh.Faces.size(); ++f) {
    if (groups[f] != group) {
      group = groups[f];
      out += group == 0 ? "s off\n" : "s " + std::to_string(group) + '\n';
    }
    out += 'f';
    for (int c = 0; c < 3; ++c)
      out += ' ' + std::to_string(mesh.Faces[f][c] + 1) + '/' + std::to_string(mesh.FaceTexCoords[f][c] + 1) + '/' +
             std::to_string(mesh.FaceNormals[f][c] + 1);
    out += '\n';
  }
  return out;
}
