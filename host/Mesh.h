// The used grid as a triangle mesh. The grid closes on itself (its last row
// and column repeat the first), so rows 0 to N - 2 and columns 0 to M - 2
// are the vertices and the quads wrap around in both directions. Points
// that are identical bit for bit are welded into one vertex, triangles that
// collapse are dropped, and faces turn outward (positive signed volume).
#pragma once

#include <array>
#include <vector>

#include "host/Execution.h"

struct Mesh {
  std::vector<Dbl3D> Vertices;
  std::vector<Dbl3D> Normals;  // per vertex, unit length (zero where undefined)
  std::vector<std::array<int, 3>> Faces;
};

Mesh BuildMesh(const Grid& grid);

// The unit normal of a face, or zero for a face without area.
Dbl3D FaceNormal(const Mesh& mesh, const std::array<int, 3>& face);

double SignedVolume(const Mesh& mesh);
