// Compiled as a source of the mesh room, which links no sweep: the second
// include must not be found.
#include "host/mesh/Mesh.h"
#include "surface/Section.h"
