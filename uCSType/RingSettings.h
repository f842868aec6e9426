// The eight user settings of one execution, with their defaults. Read from
// the host's settings file by ReadSettings, used by the sweep.
#pragma once

#include <cstdint>

struct RingSettings {
  int32_t Type = 0;         // T = Type + 1 turns around the axis
  int32_t AspectRate = 0;   // 1: 65 by 17, 2: 129 by 9, else 33 by 33
  int32_t Count = 2;        // core windings W = T * Count - 1
  double R1 = 20.0;         // core winding radius, 1/128 units
  double R2 = 10.0;         // tube radius, 1/128 units
  int32_t Columns = 0;      // 0: circle, 3 to 8: polygon sides
  int32_t Twist = 0;        // whole turns of the polygon along the ring
  bool Crystallized = true; // polygon points on the corners
};
