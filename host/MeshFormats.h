// The mesh and the grid in the file formats other 3D programs open. Each
// function returns the whole file's bytes.
#pragma once

#include <string>

#include "host/Execution.h"
#include "host/Mesh.h"

std::string ObjFile(const Mesh& mesh);   // positions, vertex normals, faces
std::string StlFile(const Mesh& mesh);   // binary STL
std::string PlyFile(const Mesh& mesh);   // binary little-endian, double coordinates
std::string JsonFile(const Grid& grid);  // RowCount, ColumnCount and the used grid
