#include "surface/Section.h"

void BuildSection(const RingSettings& settings, const RowState& row, SectionAngles& angles, void* buffer) {
  if (IsPolygon(settings.Columns)) {
    PolygonSection(row, settings.Columns, settings.Twist, settings.Crystallized, angles, buffer);
  } else {
    // 0 and every value the polygon table cannot serve draw the circle.
    CircleSection(row, angles, buffer);
  }
}
