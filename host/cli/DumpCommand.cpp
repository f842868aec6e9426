#include "host/cli/DumpCommand.h"

#include <cstdio>

#include "host/module/Execution.h"
#include "host/common/Failure.h"
#include "host/module/ModuleLoader.h"
#include "host/files/OutputFile.h"
#include "host/setup/SettingsInput.h"

void DumpCommand(const DumpRequest& request) {
  std::vector<uint8_t> mask;
  if (!request.KeepMaskPath.empty()) mask = ReadKeepMask(request.KeepMaskPath);
  LoadedModule module;
  std::string error;
  if (!module.Load(request.ModulePath, error)) throw Failure{error};
  const SettingsInput settings(request.SettingsPath);
  const std::vector<uint8_t> buffer = Execute(module, settings.Path(), static_cast<uint8_t>(request.Fill), mask);
  WriteOutput(request.Output, std::string(buffer.begin(), buffer.end()));
  if (request.Output != "-") std::printf("wrote %s\n", request.Output.c_str());
}
