/*
 * Runs velorn view: loads the module, takes the optional settings file as the starting settings
 * along with its problems, and serves a ViewSite until ServeView returns. The callback prints the
 * URL once the server is listening and warns when the address can be reached from other machines.
 */
#include "host/cli/ViewCommand.h"

#include <cstdio>

#include "host/module/Execution.h"
#include "host/setup/SettingsCheck.h"
#include "host/setup/SettingsInput.h"
#include "host/files/TempFolder.h"
#include "host/view/ViewServer.h"
#include "host/view/ViewSite.h"

void ViewCommand(const std::string& modulePath, const std::string& settingsPath, const std::string& address,
                 int port) {
  const LoadedModule module(modulePath);

  // The starting point is read as the module reads it.
  RingSettings start;
  std::vector<std::string> problems;
  // With no settings path, the start stays a default RingSettings with no problems.
  if (!settingsPath.empty()) {
    const SettingsInput input(settingsPath);
    start = input.Findings().Values;
    problems = input.Findings().Problems();
  }

  // Declared before site, so it outlives site: locals are destroyed in reverse order.
  TempFolder folder("velorn-view-");
  ViewSite site(module, start, problems, folder);
  ServeView(site, address, port, [&](const std::string& url, bool loopback) {
    if (!loopback)
      std::printf("velorn view: listening on %s, which other machines can reach (--bind)\n", url.c_str());
    std::printf("velorn view: %s  (Ctrl-C stops)\n", url.c_str());
    // Flushes so the URL appears at once even when stdout is a pipe.
    std::fflush(stdout);
  });
  std::printf("velorn view: stopped\n");
}
