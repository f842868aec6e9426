#include "host/cli/CheckCommand.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "host/common/Failure.h"
#include "host/common/PeopleText.h"

#include "host/mesh/Mesh.h"
#include "host/mesh/MeshChecks.h"
#include "host/module/Execution.h"
#include "host/setup/SettingsCheck.h"
#include "host/setup/SettingsInput.h"
#include "surface/SweepRing.h"
#include "uCSType/uCSType.h"

namespace {

// What the surface of the settings does that its files would not show (it
// has no triangles, passes through itself, collapses in 32-bit floats...),
// swept here as the module sweeps it, on a buffer as velorn run gives it.
std::vector<std::string> SurfaceFindings(const RingSettings& used) {
  std::vector<uint8_t> buffer(SHAPE_BUFFER_SIZE, 0);
  SweepRing(used, buffer.data());
  Grid grid;
  if (const MaybeFailure failure = ReadGrid(buffer, grid)) return {failure->Message};
  return MeshWarnings(grid, BuildMesh(grid, used), used);
}

}  // namespace

int CheckCommand(const std::string& settingsPath) {
  SettingsFindings findings;
  std::vector<std::string> surface;
  try {
    const SettingsInput settings(settingsPath);
    findings = settings.Findings();
    surface = SurfaceFindings(findings.Values);
  } catch (const Failure& f) {
    throw Failure(f.Message, CheckUnreadable);
  }
  // Line by line: the report keeps its own line ends, and every other
  // control character in it is shown as an escape.
  std::string report = FindingsReport(findings);
  for (const std::string& finding : surface) report += "surface: " + finding + "\n";
  for (size_t at = 0; at < report.size();) {
    const size_t end = std::min(report.find('\n', at), report.size());
    std::printf("%s\n", Printable(std::string_view(report).substr(at, end - at)).c_str());
    at = end + 1;
  }
  return findings.AllUsed() && surface.empty() ? CheckClean : CheckFindings;
}
