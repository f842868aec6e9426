// PLY, binary little-endian.
#include <algorithm>
#include <cstdint>

#include "host/mesh/MeshFormatsText.h"
#include "host/mesh/Vector.h"

std::string PlyFile(const MeshExport& in) {
  const Mesh& mesh = in.Millimetres;
  // A point's normal: the mean of the normals it has (one, but at a sharp edge).
  std::vector<Dbl3D> sums(mesh.Vertices.size(), Dbl3D{0, 0, 0});
  std::vector<std::vector<int>> normalsOf(mesh.Vertices.size());
  // Each distinct normal index of a point is added once, however many faces repeat it. A point
  // whose faces carry normal a four times and b twice sums a + b.
  for (size_t f = 0; f < mesh.Faces.size(); ++f)
    for (int c = 0; c < 3; ++c) {
      const int v = mesh.Faces[f][c], n = mesh.FaceNormals[f][c];
      if (std::find(normalsOf[v].begin(), normalsOf[v].end(), n) != normalsOf[v].end()) continue;
      normalsOf[v].push_back(n);
      sums[v] = sums[v] + mesh.Normals[n];
    }
  std::string out = "ply\nformat binary_little_endian 1.0\ncomment " + std::string(RingName) + ": " + FrameText(in.Up) +
                    "\nelement vertex " + std::to_string(mesh.Vertices.size()) +
                    "\nproperty double x\nproperty double y\nproperty double z"
                    "\nproperty float nx\nproperty float ny\nproperty float nz\nelement face " +
                    std::to_string(mesh.Faces.size()) +
                    "\nproperty list uchar int vertex_indices\nproperty list uchar float texcoord"
                    "\nproperty float nx\nproperty float ny\nproperty float nz\nend_header\n";
  for (size_t v = 0; v < mesh.Vertices.size(); ++v) {
    const Dbl3D p = Oriented(mesh.Vertices[v], in.Up);
    Dbl3D n = Unit(sums[v]);
    // A point whose normals cancel gets its first normal, and a point in no face gets +Z.
    if (Dot(n, n) == 0) n = normalsOf[v].empty() ? Dbl3D{0, 0, 1} : mesh.Normals[normalsOf[v][0]];
    n = Oriented(n, in.Up);
    // The bytes follow the header's order: three doubles for the position, then three floats for
    // the normal.
    for (double c : {p.X, p.Y, p.Z}) AppendLittleEndian(out, c);
    for (double c : {n.X, n.Y, n.Z}) AppendLittleEndian(out, static_cast<float>(c));
  }
  for (size_t f = 0; f < mesh.Faces.size(); ++f) {
    // The list counts are uchar: 3 point indices, then 6 texture floats (u and v for each corner).
    out += static_cast<char>(3);
    for (int v : mesh.Faces[f]) AppendLittleEndian(out, static_cast<int32_t>(v));
    out += static_cast<char>(6);
    for (int t : mesh.FaceTexCoords[f])
      for (double c : mesh.TexCoords[t]) AppendLittleEndian(out, static_cast<float>(c));
    // The face's normal comes from the double points and is then turned to the file's up axis.
    const Dbl3D n = Oriented(FaceNormal(mesh, mesh.Faces[f]), in.Up);
    for (double c : {n.X, n.Y, n.Z}) AppendLittleEndian(out, static_cast<float>(c));
  }
  return out;
}
