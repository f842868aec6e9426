// `velorn view`: the ring live in a browser, with the loaded module behind it.
#pragma once

#include <string>

// Where velorn view listens unless told otherwise.
struct ViewRequest {
  int Port = 8128;
  std::string Bind = "127.0.0.1";  // this machine only
};

// Loads the module, takes the settings file (if settingsPath is not empty)
// as the starting point, and serves the viewer on address:port until SIGINT
// SIGTERM, SIGHUP or SIGQUIT; its temporary files go when it stops. Throws a
// Failure.
void ViewCommand(const std::string& modulePath, const std::string& settingsPath, const std::string& address,
                 int port);
