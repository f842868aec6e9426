// The file formats a mesh is written in, in one table: each format's name,
// extension, media type, what its coordinates hold, which way is up and its
// writer. The command line, its help, the viewer's routes and downloads and
// the README's table all come from it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/mesh/Grid.h"
#include "host/mesh/Mesh.h"
#include "uCSType/RingSettings.h"

// The ring's axis is the module's Z; a format whose readers stand models on
// Y gets the ring turned a quarter about X, so that it lies flat either way.
enum class UpAxis { Y, Z };

// What a writer needs. The mesh's coordinates are millimetres (the module's
// units times the size the user asked for); the grid is the module's own.
struct MeshExport {
  const Grid& ModuleGrid;
  const Mesh& Millimetres;
  const RingSettings& Settings;
  UpAxis Up;
};

struct MeshFormat {
  std::string_view Extension;  // also its name on the command line and the viewer's /mesh.EXT
  std::string_view Name;       // for people: "glTF 2.0 binary"
  std::string_view MediaType;
  // The largest coordinate its readers hold: those beyond 32-bit floats are
  // refused (the grid's JSON writes null for what is not a finite number).
  bool Float32Range;
  // It stores 32-bit floats, so rounding may move points onto one another.
  bool Float32Points;
  // It stores doubles, but the programs that read it take 32-bit floats:
  // what collapses there is a warning.
  bool Float32Readers;
  bool IsMesh;   // false: the module's grid, not a mesh (no up axis, no size)
  UpAxis Up;     // the default
  bool UpFixed;  // the format itself fixes its up axis: --up does not change it
  bool Drawn;    // the one the viewer's page draws (exactly one format)
  std::string (*Write)(const MeshExport&);
};

// Every format, in the order the help lists them.
std::span<const MeshFormat> MeshFormats();

// The format by its extension (without the dot, lower case), or null.
const MeshFormat* FindMeshFormat(std::string_view extension);

// The format the viewer's page draws.
const MeshFormat& DrawnMeshFormat();

// The extensions, as a list for people: "obj, stl, ply, glb, 3mf or json".
std::string MeshFormatNames();

// The up axis a file of the format gets when the user asked for up (or for
// nothing: the format's default).
UpAxis UpOf(const MeshFormat& format, const UpAxis* asked);

// Why a file of this format cannot be written, as one line naming the
// cause, or "" when it can. A mesh without triangles, and coordinates that
// are not finite in the format's numbers, stop every mesh format; triangles
// that collapse or turn over stop the formats that store 32-bit floats; the
// grid file always goes. millimetres: per unit of the module's points, as
// the mesh was scaled.
std::string MeshFileProblem(const MeshFormat& format, const Grid& grid, const Mesh& mesh, const RingSettings& settings,
                            double millimetres = 1);

// What a file of this format that can be written does not show, as one
// line, or "": the grid file of a surface without triangles (as the summary
// says it), an OBJ or PLY whose triangles collapse in 32-bit floats.
std::string MeshFileWarning(const MeshFormat& format, const Grid& grid, const Mesh& mesh, const RingSettings& settings,
                            double millimetres = 1);

// The writers, each the whole file's bytes. The units and the up axis are
// stated in every file that can carry them.
//
// OBJ: "o Velorn ring", welded points as the module wrote them (shortest
// exact doubles), texture coordinates (vt) and normals (vn) per face corner,
// smoothing groups (s) that join faces across the edges where they share
// normals.
std::string ObjFile(const MeshExport& in);
// Binary STL with each facet's own normal.
std::string StlFile(const MeshExport& in);
// Binary little-endian, closed as written: one vertex per point (double x y
// z, float nx ny nz: the point's normal, a mean at a sharp edge); each face
// its corners' texture coordinates (texcoord) and its own normal (float nx
// ny nz), which keeps sharp edges sharp without splitting points.
std::string PlyFile(const MeshExport& in);
// glTF 2.0 binary: see MeshFormatsGltf.cpp.
std::string GlbFile(const MeshExport& in);
// 3D Manufacturing Format: see MeshFormats3mf.cpp.
std::string ThreeMfFile(const MeshExport& in);
// The closed grid: "format": "velorn-grid", "version": 1, RowCount,
// ColumnCount and Points (RowCount rows of ColumnCount [X, Y, Z]), every
// double in its shortest exact form; null for a coordinate that is not a
// finite number.
std::string JsonFile(const MeshExport& in);
