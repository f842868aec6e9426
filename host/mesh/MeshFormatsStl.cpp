// Binary STL.
#include <cstdint>

#include "host/mesh/MeshFormatsText.h"

std::string StlFile(const MeshExport& in) {
  const Mesh& mesh = in.Millimetres;
  // The 80-byte header is filled with zeros, with the title copied in at its start.
  std::string out(80, '\0');
  const std::string title = std::string(RingName) + ", binary STL, " + FrameText(in.Up);
  std::memcpy(out.data(), title.data(), title.size());
  AppendLittleEndian(out, static_cast<uint32_t>(mesh.Faces.size()));
  // Each facet's normal is that of its triangle as stored, in 32-bit floats.
  Mesh stored;
  // The points are rounded to floats first, so that each facet's normal comes from the coordinates
  // actually written.
  for (const Dbl3D& v : mesh.Vertices) {
    const Dbl3D p = Oriented(v, in.Up);
    stored.Vertices.push_back({static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)});
  }
  for (const auto& f : mesh.Faces) {
    const Dbl3D n = FaceNormal(stored, f);
    for (double c : {n.X, n.Y, n.Z}) AppendLittleEndian(out, static_cast<float>(c));
    for (int v : f)
      for (double c : {stored.Vertices[v].X, stored.Vertices[v].Y, stored.Vertices[v].Z})
        AppendLittleEndian(out, static_cast<float>(c));
    // The attribute byte count is always written as zero.
    AppendLittleEndian(out, uint16_t{0});
  }
  return out;
}
