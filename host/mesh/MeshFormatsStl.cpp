// Binary STL.
#include <cstdint>

#include "host/mesh/MeshFormatsText.h"

std::string StlFile(const MeshExport& in) {
  const Mesh& mesh = in.Millimetres;
  std::string out(80, '\0');
  const std::string title = std::string(RingName) + ", binary STL, " + FrameText(in.Up);
  std::memcpy(out.data(), title.data(), title.size());
  AppendLittleEndian(out, static_cast<uint32_t>(mesh.Faces.size()));
  for (const auto& f : mesh.Faces) {
    const Dbl3D n = Oriented(FaceNormal(mesh, f), in.Up);
    for (double c : {n.X, n.Y, n.Z}) AppendLittleEndian(out, static_cast<float>(c));
    for (int v : f) {
      const Dbl3D p = Oriented(mesh.Vertices[v], in.Up);
      for (double c : {p.X, p.Y, p.Z}) AppendLittleEndian(out, static_cast<float>(c));
    }
    AppendLittleEndian(out, uint16_t{0});
  }
  return out;
}
