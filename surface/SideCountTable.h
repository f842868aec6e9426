// How many grid points each side of a polygonal section receives:
// SideCountTable[L - 3][s - 3][k] for 2^L grid intervals around the section
// (L = 3, 4, 5 for M = 9, 17, 33), s sides (3 to 8) and side k (0 to s - 1).
// Slots beyond side s - 1 hold 0 and are never read.
#pragma once

inline constexpr int SideCountTable[3][6][8] = {
    {
        {2, 4, 2},
        {2, 2, 2, 2},
        {2, 1, 2, 1, 2},
        {1, 2, 1, 1, 2, 1},
        {1, 1, 1, 2, 1, 1, 1},
        {1, 1, 1, 1, 1, 1, 1, 1},
    },
    {
        {6, 4, 6},
        {4, 4, 4, 4},
        {4, 2, 4, 2, 4},
        {2, 4, 2, 2, 4, 2},
        {2, 2, 2, 4, 2, 2, 2},
        {2, 2, 2, 2, 2, 2, 2, 2},
    },
    {
        {12, 8, 12},
        {8, 8, 8, 8},
        {8, 4, 8, 4, 8},
        {4, 8, 4, 4, 8, 4},
        {4, 4, 4, 8, 4, 4, 4},
        {4, 4, 4, 4, 4, 4, 4, 4},
    },
};

// Every row shares out exactly the 2^L intervals, with nothing beyond side s - 1.
constexpr bool SideCountTableIsWhole() {
  for (int l = 0; l < 3; ++l) {
    for (int s = 0; s < 6; ++s) {
      int sum = 0;
      for (int k = 0; k < 8; ++k) {
        if (k >= s + 3 && SideCountTable[l][s][k] != 0) return false;
        if (k < s + 3 && SideCountTable[l][s][k] <= 0) return false;
        sum += SideCountTable[l][s][k];
      }
      if (sum != (1 << (l + 3))) return false;
    }
  }
  return true;
}
static_assert(SideCountTableIsWhole());
