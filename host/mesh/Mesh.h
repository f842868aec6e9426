// The used grid as a triangle mesh. The grid closes on itself (its last row
// and column repeat the first), so rows 0 to N - 2 and columns 0 to M - 2
// are the vertices and the quads wrap around in both directions. Points
// that are the same number in each coordinate (bit for bit, with -0 and +0
// one number) are welded into one vertex, triangles that collapse are
// dropped, and faces turn outward (positive signed volume).
//
// Normals keep sharp edges: around each vertex, faces that meet across an
// edge at no more than the crease angle share one normal; where they meet
// more sharply the vertex has one normal on each side of the edge. The ring
// is smooth along its length and a circular section all round, however
// coarse the grid: with any crease angle above 0 only a polygon's corners
// can be sharp. A shared normal is the surface's own, from the grid's
// directions at the point: across the section within the smooth region
// (along the side itself at a polygon's corner), along the ring from the
// rows before and after. Where the grid gives none (a fold, a collapsed
// row) it is the mean of the faces' normals, weighted by their angles at
// the vertex.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/mesh/Grid.h"
#include "uCSType/RingSettings.h"

constexpr double DefaultCreaseAngle = 30;  // degrees
// The crease angles there are, in degrees: at the largest every edge is smooth.
constexpr double MinCreaseAngle = 0;
constexpr double MaxCreaseAngle = 180;

struct Mesh {
  std::vector<Dbl3D> Vertices;                 // welded grid points
  std::vector<std::array<int, 3>> Faces;       // counter-clockwise seen from outside
  std::vector<Dbl3D> Normals;                  // unit length, each shared by a smooth region around a vertex
  std::vector<std::array<int, 3>> FaceNormals; // per face corner, an index into Normals
  // Per face corner, the grid row and column it came from, counted on past
  // the seams (up to RowCount - 1 and ColumnCount - 1), so that a face's
  // corners stay neighbours.
  std::vector<std::array<std::array<int, 2>, 3>> FaceGridCorners;
  // Texture coordinates from those corners: u = row / (RowCount - 1) along
  // the ring, v = column / (ColumnCount - 1) around the section, so both run
  // from 0 to 1 and meet again at the seams.
  std::vector<std::array<double, 2>> TexCoords;
  std::vector<std::array<int, 3>> FaceTexCoords;  // per face corner, an index into TexCoords
  double CreaseAngle = DefaultCreaseAngle;     // degrees, 0 to 180
};

// settings: those of the execution that filled the grid (whether the
// section is a polygon). creaseAngle in degrees: 0 gives every face its own
// flat normal, 180 smooths across every edge.
Mesh BuildMesh(const Grid& grid, const RingSettings& settings, double creaseAngle = DefaultCreaseAngle);

// The unit normal of a face, or zero for a face without area. Exact in
// direction for any finite coordinates, however large or small.
Dbl3D FaceNormal(const Mesh& mesh, const std::array<int, 3>& face);

// The volume the faces enclose divided by the cube of the largest extent of
// the bounding box: about 0.1 for an ordinary ring, 0 for a flat one; finite
// for any finite coordinates.
double RelativeVolume(const Mesh& mesh);

// The mesh with one normal and texture coordinate per vertex, as glTF and
// GPUs want it (they index points, normals and texture coordinates
// together): a welded point becomes one vertex per pair of normal and
// texture coordinate it has. Triangles in the order of the mesh's faces.
struct VertexArrays {
  std::vector<Dbl3D> Positions;
  std::vector<Dbl3D> Normals;
  std::vector<std::array<double, 2>> TexCoords;
  std::vector<std::array<uint32_t, 3>> Triangles;
};
VertexArrays SplitVertices(const Mesh& mesh);
