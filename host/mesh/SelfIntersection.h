// Where the surface passes through itself: faces that cross another face.
// Faces that share an edge or a point only meet there; they cross when they
// have more than that in common (a fold that lays one on the other, or a
// corner that dips into its neighbour). Decided with exact predicates, so the
// answer is the same for any coordinates on every platform.
#pragma once

#include <vector>

#include "host/mesh/Mesh.h"

// The indices into mesh.Faces of the faces that cross another, ascending.
// Faces without area, and faces with a coordinate that is not finite, are
// left out: they cross nothing.
std::vector<int> CrossingFaces(const Mesh& mesh);
