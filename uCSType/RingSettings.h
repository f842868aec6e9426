// The eight user settings of one execution, with their defaults, and what
// their values mean. Read from the host's settings file by ReadSettings
// (settings/SettingKeys.h has a row for each), used by the sweep; the host
// describes and checks values with the same functions.
#pragma once

#include <cstdint>

struct RingSettings {
  int32_t Type = 0;         // T = Type + 1 turns around the axis
  int32_t AspectRate = 0;   // the grid: GridOfAspectRate
  int32_t Count = 2;        // core windings W = T * Count - 1
  double R1 = 20.0;         // core winding radius, 1/128 units
  double R2 = 10.0;         // tube radius, 1/128 units
  int32_t Columns = 0;      // the section: IsPolygon
  int32_t Twist = 0;        // whole turns of the polygon along the ring
  bool Crystallized = true; // polygon points on the corners
};

// Rows (along the ring, the last a copy of the first) by columns (around
// the tube, the last a copy of the first).
struct GridSize {
  int32_t Rows;
  int32_t Columns;
};

// The grid of each AspectRate with a grid of its own, by value from 0; any
// other value gives the grid of 0.
inline constexpr GridSize AspectRateGrids[] = {{33, 33}, {65, 17}, {129, 9}};

// The most rows and columns any grid has: what an array of a column's or a
// row's values must hold.
inline constexpr int32_t MaxGridRows = [] {
  int32_t most = 0;
  for (const GridSize grid : AspectRateGrids) most = grid.Rows > most ? grid.Rows : most;
  return most;
}();
inline constexpr int32_t MaxGridColumns = [] {
  int32_t most = 0;
  for (const GridSize grid : AspectRateGrids) most = grid.Columns > most ? grid.Columns : most;
  return most;
}();

constexpr GridSize GridOfAspectRate(int32_t aspectRate) {
  return aspectRate > 0 && aspectRate < static_cast<int32_t>(sizeof AspectRateGrids / sizeof AspectRateGrids[0]) ? AspectRateGrids[aspectRate]
                                                                                         : AspectRateGrids[0];
}

// Columns from MinPolygonSides to MaxPolygonSides draws a polygon with that
// many sides; every other value draws the circle.
inline constexpr int32_t MinPolygonSides = 3;
inline constexpr int32_t MaxPolygonSides = 8;

constexpr bool IsPolygon(int32_t columns) { return columns >= MinPolygonSides && columns <= MaxPolygonSides; }

// T, the ring's turns around the axis, and W, the core's windings around
// the base circle: T = Type + 1 and W = T * Count - 1, each wrapping in 32
// bits.
constexpr int32_t RingTurns(const RingSettings& s) { return static_cast<int32_t>(static_cast<uint32_t>(s.Type) + 1u); }
constexpr int32_t CoreWindings(const RingSettings& s) {
  return static_cast<int32_t>(static_cast<uint32_t>(RingTurns(s)) * static_cast<uint32_t>(s.Count) - 1u);
}
