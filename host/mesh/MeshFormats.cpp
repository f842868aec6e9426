/*
 * Holds a fixed table of output formats with what each needs of its coordinates, and answers from
 * it: lookup by extension, the one drawn format, the names for a message, the up axis, and the
 * problem or warning a mesh raises in a format, whose float32 flags choose which MeshChecks run.
 */
#include "host/mesh/MeshFormats.h"

#include <algorithm>
#include <iterator>

#include "host/mesh/MeshChecks.h"

namespace {

constexpr MeshFormat Formats[] = {
    // extension, name, media type, float32 range, float32 points, float32 readers, mesh, up, fixed, drawn, writer
    {"obj", "Wavefront OBJ", "model/obj", true, false, true, true, UpAxis::Y, false, false, ObjFile},
    {"stl", "binary STL", "model/stl", true, true, false, true, UpAxis::Z, false, false, StlFile},
    {"ply", "binary PLY", "application/octet-stream", true, false, true, true, UpAxis::Z, false, false, PlyFile},
    {"glb", "glTF 2.0 binary", "model/gltf-binary", true, true, false, true, UpAxis::Y, true, true, GlbFile},
    {"3mf", "3D Manufacturing Format", "model/3mf", true, true, false, true, UpAxis::Z, false, false, ThreeMfFile},
    {"json", "the grid as JSON", "application/json", false, false, false, false, UpAxis::Z, true, false, JsonFile},
};

constexpr bool OneFormatDrawn() {
  int drawn = 0;
  for (const MeshFormat& format : Formats) drawn += format.Drawn ? 1 : 0;
  return drawn == 1;
}
// DrawnMeshFormat relies on this: with one Drawn entry, its find_if always finds it.
static_assert(OneFormatDrawn(), "the page draws exactly one format");

}  // namespace

std::span<const MeshFormat> MeshFormats() { return Formats; }

const MeshFormat* FindMeshFormat(std::string_view extension) {
  for (const MeshFormat& format : Formats)
    if (format.Extension == extension) return &format;
  return nullptr;
}

const MeshFormat& DrawnMeshFormat() {
  return *std::find_if(std::begin(Formats), std::end(Formats), [](const MeshFormat& f) { return f.Drawn; });
}

std::string MeshFormatNames() {
  std::string names;
  const size_t n = std::size(Formats);
  for (size_t k = 0; k < n; ++k)
    names += std::string(k == 0 ? "" : k + 1 == n ? " or " : ", ") + std::string(Formats[k].Extension);
  return names;
}

UpAxis UpOf(const MeshFormat& format, const UpAxis* asked) {
  // An asked axis is used unless the format fixes its up axis.
  return asked == nullptr || format.UpFixed ? format.Up : *asked;
}

std::string MeshFileProblem(const MeshFormat& format, const Grid& grid, const Mesh& mesh, const RingSettings& settings,
                            double millimetres) {
  if (!format.IsMesh) return "";
  return MeshProblem(grid, mesh, settings, format.Float32Range, format.Float32Points, millimetres);
}

std::string MeshFileWarning(const MeshFormat& format, const Grid& grid, const Mesh& mesh, const RingSettings& settings,
                            double millimetres) {
  if (!format.IsMesh) return NoTrianglesCause(grid, mesh, settings);
  // stl, glb and 3mf store 32-bit points, so MeshFileProblem already reports their collapse; obj
  // and ply store wider numbers read as floats, so it is only warned of here.
  if (!format.Float32Readers) return "";
  const std::string collapse = Float32CollapseCause(mesh, settings, millimetres);
  return collapse.empty() ? "" : collapse + " (most programs read " + std::string(format.Name) +
                                     " coordinates as 32-bit floats)";
}
