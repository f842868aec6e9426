/*
 * Serialises a Mesh to OBJ text, binary STL and binary PLY, and a Grid to JSON, each into one
 * string holding the complete file. Numbers written as text go through to_chars, whose shortest
 * form reads back to the same double. Binary values are copied byte for byte in native order,
 * which a static_assert pins to little-endian. StlFile recomputes each face's normal with
 * FaceNormal rather than using the vertex normals.
 */
#include "host/MeshFormats.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Shortest text that reads back to the same double.
void AppendDouble(std::string& out, double v) {
  char text[32];
  // 32 bytes are enough: a shortest-form double such as -2.2250738585072014e-308 needs 24
  // characters.
  const auto result = std::to_chars(text, text + sizeof text, v);
  out.append(text, result.ptr);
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
  for (const Dbl3D& v : mesh.Vertices) {
    out += "v ";
    AppendDouble(out, v.X), out += ' ', AppendDouble(out, v.Y), out += ' ', AppendDouble(out, v.Z);
    out += '\n';
  }
  for (const Dbl3D& n : mesh.Normals) {
    out += "vn ";
    AppendDouble(out, n.X), out += ' ', AppendDouble(out, n.Y), out += ' ', AppendDouble(out, n.Z);
    out += '\n';
  }
  for (const auto& f : mesh.Faces) {
    out += 'f';
    // OBJ indices start at 1, and one index names both the position and its normal because Normals
    // runs parallel to Vertices; the empty slot between the slashes skips texture coordinates.
    for (int v : f) out += ' ' + std::to_string(v + 1) + "//" + std::to_string(v + 1);
    out += '\n';
  }
  return out;
}

std::string StlFile(const Mesh& mesh) {
  // The 80-byte header is zero-padded after the title. The 32-bit face count follows, then 50
  // bytes per face: the normal and three corners as 12 floats, then a zero attribute word.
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
  std::string out = "ply\nformat binary_little_endian 1.0\ncomment Velorn ring\nelement vertex " +
                    std::to_string(mesh.Vertices.size()) +
                    "\nproperty double x\nproperty double y\nproperty double z\nelement face " +
                    std::to_string(mesh.Faces.size()) + "\nproperty list uchar int vertex_indices\nend_header\n";
  for (const Dbl3D& v : mesh.Vertices)
    for (double c : {v.X, v.Y, v.Z}) AppendLittleEndian(out, c);
  for (const auto& f : mesh.Faces) {
    // Each face's list starts with its length as one unsigned byte, as the header's uchar
    // declares, then three 32-bit indices.
    out += static_cast<char>(3);
    for (int v : f) AppendLittleEndian(out, static_cast<int32_t>(v));
  }
  return out;
}

std::string JsonFile(const Grid& grid) {
  std::string out = "{\"RowCount\": " + std::to_string(grid.RowCount) +
                    ", \"ColumnCount\": " + std::to_string(grid.ColumnCount) + ", \"Points\": [";
  // Unlike the mesh, this writes all RowCount × ColumnCount points, including the last row and
  // column that repeat the first.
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
