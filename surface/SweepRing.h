// Turns the settings into the point grid of the host's ShapeBuffer: sets
// ResultFlag, writes the grid size, draws every row's section along the
// torus-knot path and closes the grid by copying the first column and row.
// Pure arithmetic on the buffer: no I/O, no allocation.
#pragma once

#include "surface/IeeeDoubles.h"

#include "uCSType/RingSettings.h"

void SweepRing(const RingSettings& settings, void* buffer);
