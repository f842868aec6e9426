// What makes a mesh unfit for a file, found before anything is written, each
// as one line that names the cause in the settings' terms where it can.
#pragma once

#include <string>
#include <vector>

#include "host/mesh/Grid.h"
#include "host/mesh/Mesh.h"
#include "uCSType/RingSettings.h"

// Why the mesh has no triangles, or "" when it has some.
std::string NoTrianglesCause(const Grid& grid, const Mesh& mesh, const RingSettings& settings);

// Why some vertex is not a finite number once stored as a 32-bit float
// (float32) or as a double, or "" when every one is.
std::string UnholdableCoordinates(const Mesh& mesh, bool float32);

// Why the surface breaks when its points are rounded to 32-bit floats, as
// STL, glTF and 3MF store them (and most programs read any file): the
// triangles that lose their area or turn over, and why, or "" when none do.
// millimetres: per unit of the module's points, as the mesh was scaled.
std::string Float32CollapseCause(const Mesh& mesh, const RingSettings& settings, double millimetres = 1);

// Why the surface encloses no volume, or "" when it does.
std::string NoVolumeCause(const Mesh& mesh, const RingSettings& settings, double millimetres = 1);

// Why a 3D printer's slicer or a renderer would go wrong, "the tube passes
// through itself", with how many faces cross (CrossingFaces), or "" when none do.
std::string SelfIntersectionCause(const Mesh& mesh, const std::vector<int>& crossingFaces);

// Why the mesh cannot be handed to a program that keeps coordinates of the
// given kind, as one line, or "": no triangles, coordinates that are not
// finite (in 32-bit floats when float32Range), and triangles that collapse or
// turn over in 32-bit floats when float32Points.
std::string MeshProblem(const Grid& grid, const Mesh& mesh, const RingSettings& settings, bool float32Range,
                        bool float32Points, double millimetres = 1);

// Why the ring drawn does not wind as the settings say, or "": T * Count - 1
// beyond 32 bits (the module's product wraps), or more windings than the
// grid's rows can follow (the rows sample them as a few windings, or none).
std::string WindingsCause(const RingSettings& settings);

// All of the above, for a report that writes no file (the collapse in
// 32-bit floats included); the crossings, which take longer than the rest,
// only when findCrossings is set.
std::vector<std::string> MeshWarnings(const Grid& grid, const Mesh& mesh, const RingSettings& settings,
                                      double millimetres = 1, bool findCrossings = true);
