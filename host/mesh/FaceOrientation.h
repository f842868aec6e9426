// How a face fares when its corners move (rounded to 32-bit floats), decided
// exactly (CGAL's multiprecision floats), without a rounded area or normal.
#pragma once

#include <array>

#include "uDbl3D/uDbl3D.h"

enum class FaceFate {
  NoArea,     // the face had no area to begin with: its corners are on one line
  Kept,       // it keeps an area, facing the same side
  Collapsed,  // it has no area after the move, or faces the other side
};

FaceFate FaceAfterMove(const std::array<Dbl3D, 3>& before, const std::array<Dbl3D, 3>& after);
