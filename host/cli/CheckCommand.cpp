#include "host/cli/CheckCommand.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "host/common/Failure.h"
#include "host/common/PeopleText.h"

#include "host/setup/SettingsCheck.h"
#include "host/setup/SettingsInput.h"

int CheckCommand(const std::string& settingsPath) {
  SettingsFindings findings;
  try {
    const SettingsInput settings(settingsPath);
    findings = CheckSettingsFile(settings.Path());
  } catch (const Failure& f) {
    throw Failure(f.Message, CheckUnreadable);
  }
  // Line by line: the report keeps its own line ends, and every other
  // control character in it is shown as an escape.
  const std::string report = FindingsReport(findings);
  for (size_t at = 0; at < report.size();) {
    const size_t end = std::min(report.find('\n', at), report.size());
    std::printf("%s\n", Printable(std::string_view(report).substr(at, end - at)).c_str());
    at = end + 1;
  }
  return findings.AllUsed() ? CheckClean : CheckFindings;
}
