#include "host/mesh/MeshFormats.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/mesh/MeshChecks.h"

namespace {

// Shortest text that reads back to the same double.
void AppendDouble(std::string& out, double v) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, v);
  out.append(text, result.ptr);
}

void AppendTriple(std::string& out, const Dbl3D& p) {
  AppendDouble(out, p.X), out += ' ', AppendDouble(out, p.Y), out += ' ', AppendDouble(out, p.Z);
}

template <typename T>
void AppendLittleEndian(std::string& out, T value) {
  static_assert(std::endian::native == std::endian::little);
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof bytes);
}

}  // namespace

std::string ObjFile(const Mesh& mesh) {
  std::string out = "# Velorn ring\n";
  for (const Dbl3D& v : mesh.Vertices) out += "v ", AppendTriple(out, v), out += '\n';
  for (const Dbl3D& n : mesh.Normals) out += "vn ", AppendTriple(out, n), out += '\n';
  for (size_t f = 0; f < mesh.Faces.size(); ++f) {
    out += 'f';
    for (int c = 0; c < 3; ++c)
      out += ' ' + std::to_string(mesh.Faces[f][c] + 1) + "//" + std::to_string(mesh.FaceNormals[f][c] + 1);
    out += '\n';
  }
  return out;
}

std::string StlFile(const Mesh& mesh) {
  std::string out(80, '\0');
  const std::string title = "Velorn ring, binary STL";
  std::memcpy(out.data(), title.data(), title.size());
  AppendLittleEndian(out, static_cast<uint32_t>(mesh.Faces.size()));
  for (const auto& f : mesh.Faces) {
    const Dbl3D n = FaceNormal(mesh, f);
    for (double c : {n.X, n.Y, n.Z}) AppendLittleEndian(out, static_cast<float>(c));
    for (int v : f)
      for (double c : {mesh.Vertices[v].X, mesh.Vertices[v].Y, mesh.Vertices[v].Z})
        AppendLittleEndian(out, static_cast<float>(c));
    AppendLittleEndian(out, uint16_t{0});
  }
  return out;
}

std::string PlyFile(const Mesh& mesh) {
  const VertexArrays arrays = SplitAtCreases(mesh);
  std::string out = "ply\nformat binary_little_endian 1.0\ncomment Velorn ring\nelement vertex " +
                    std::to_string(arrays.Positions.size()) +
                    "\nproperty double x\nproperty double y\nproperty double z"
                    "\nproperty float nx\nproperty float ny\nproperty float nz\nelement face " +
                    std::to_string(arrays.Triangles.size()) + "\nproperty list uchar int vertex_indices\nend_header\n";
  for (size_t v = 0; v < arrays.Positions.size(); ++v) {
    const Dbl3D &p = arrays.Positions[v], &n = arrays.Normals[v];
    for (double c : {p.X, p.Y, p.Z}) AppendLittleEndian(out, c);
    for (double c : {n.X, n.Y, n.Z}) AppendLittleEndian(out, static_cast<float>(c));
  }
  for (const auto& t : arrays.Triangles) {
    out += static_cast<char>(3);
    for (uint32_t v : t) AppendLittleEndian(out, static_cast<int32_t>(v));
  }
  return out;
}

std::string JsonFile(const Grid& grid) {
  std::string out = "{\"format\": \"velorn-grid\", \"version\": 1, \"RowCount\": " + std::to_string(grid.RowCount) +
                    ", \"ColumnCount\": " + std::to_string(grid.ColumnCount) + ", \"Points\": [";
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

bool IsMeshFormat(const std::string& format) {
  return format == "obj" || format == "stl" || format == "ply" || format == "glb" || format == "json";
}

std::string MeshFileProblem(const std::string& format, const Grid& grid, const Mesh& mesh,
                            const RingSettings& settings) {
  if (format == "json") return "";
  std::string problem = NoTrianglesCause(grid, mesh, settings);
  if (problem.empty()) problem = UnholdableCoordinates(mesh, format != "obj");
  return problem;
}

std::string MeshFile(const std::string& format, const Grid& grid, const Mesh& mesh, const RingSettings& settings) {
  if (format == "obj") return ObjFile(mesh);
  if (format == "stl") return StlFile(mesh);
  if (format == "ply") return PlyFile(mesh);
  if (format == "glb") return GlbFile(mesh, settings);
  return JsonFile(grid);
}
