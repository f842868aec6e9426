/*
 * Runs the module once, with every buffer byte starting as the fill value and an optional keep
 * mask, and writes the raw buffer.
 */
#include "host/cli/DumpCommand.h"

#include <cstdio>

#include "host/module/Execution.h"
#include "host/common/PeopleText.h"
#include "host/module/ModuleLoader.h"
#include "host/files/OutputFile.h"
#include "host/setup/SettingsInput.h"

void DumpCommand(const DumpRequest& request) {
  std::vector<uint8_t> mask;
  // Read first, so a bad mask fails before the module is loaded.
  if (!request.KeepMaskPath.empty()) mask = ReadKeepMask(request.KeepMaskPath);
  const LoadedModule module(request.ModulePath);
  const SettingsInput settings(request.SettingsPath);
  const std::vector<uint8_t> buffer = Execute(module, settings.Path(), static_cast<uint8_t>(request.Fill), mask);
  OutputFiles files;
  files.Keep(request.SettingsPath, "settings file");
  if (!request.KeepMaskPath.empty()) files.Keep(request.KeepMaskPath, "keep mask");
  files.Add(request.Output, std::string(buffer.begin(), buffer.end()));
  files.Commit();
  // Nothing is printed for "-", so standard output carries only the buffer.
  if (request.Output != "-") std::printf("wrote %s\n", Printable(request.Output).c_str());
}
