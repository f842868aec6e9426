// The mesh and the grid in the file formats other 3D programs open. Each
// function returns the whole file's bytes. The writers take any mesh; what
// a file must not hold (no triangles, coordinates beyond the format's
// numbers) is for MeshFileProblem below to refuse first.
#pragma once

#include <string>

#include "host/mesh/Grid.h"
#include "host/mesh/Mesh.h"
#include "uCSType/RingSettings.h"

// Welded points, the distinct normals and faces that pair them.
std::string ObjFile(const Mesh& mesh);
// Binary STL with each facet's own normal.
std::string StlFile(const Mesh& mesh);
// Binary little-endian: double x y z and float nx ny nz per vertex, a
// vertex for each normal a point has (see SplitAtCreases).
std::string PlyFile(const Mesh& mesh);
// glTF 2.0 binary (.glb): one mesh of indexed triangles with POSITION and
// NORMAL as 32-bit floats, in a node that turns the ring's axis (Z) to
// glTF's up (Y). asset.generator is "Velorn <version>"; asset.extras holds
// "settings" (the eight values under the settings file's key names) and
// "creaseAngle" (degrees).
std::string GlbFile(const Mesh& mesh, const RingSettings& settings);
// The closed grid: "format": "velorn-grid", "version": 1, RowCount,
// ColumnCount and Points (RowCount rows of ColumnCount [X, Y, Z]), every
// double in its shortest exact form; null for a coordinate that is not a
// finite number.
std::string JsonFile(const Grid& grid);

// The formats by name: "obj", "stl", "ply", "glb" and "json".
bool IsMeshFormat(const std::string& format);

// Why a file of this format cannot be written, as one line naming the
// cause, or "" when it can. A mesh without triangles, and coordinates that
// are not finite in the format's numbers (32-bit floats in STL, PLY and
// glTF, as the programs that read them hold them), stop every mesh format;
// the grid file (json) always goes.
std::string MeshFileProblem(const std::string& format, const Grid& grid, const Mesh& mesh,
                            const RingSettings& settings);

// The file's bytes for a format that IsMeshFormat names.
std::string MeshFile(const std::string& format, const Grid& grid, const Mesh& mesh, const RingSettings& settings);
