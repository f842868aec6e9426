#include "host/cli/CheckCommand.h"

#include <cstdio>

#include "host/setup/SettingsCheck.h"
#include "host/setup/SettingsInput.h"

int CheckCommand(const std::string& settingsPath) {
  const SettingsInput settings(settingsPath);
  const SettingsFindings findings = CheckSettingsFile(settings.Path());
  std::fputs(FindingsReport(findings).c_str(), stdout);
  return findings.AllUsed() ? 0 : 1;
}
