// The web server of `velorn view`: HTTP/1.1 on one address and port, each
// GET or HEAD answered by the site, for the hosts ViewGuards.h allows; runs
// until SIGINT, SIGTERM, SIGHUP or SIGQUIT (Ctrl-C or Ctrl-Break on
// Windows).
#pragma once

#include <functional>
#include <string>

#include "host/view/ViewSite.h"

// Listens on address (a numeric address or a host name) and port (0: any
// free port), calls started with the address to print, and serves until a
// signal to stop. Throws a Failure when it cannot listen. A failure to take
// a connection (such as too few descriptors) is said once on stderr and
// tried again after a pause that grows while it lasts.
void ServeView(ViewSite& site, const std::string& address, int port,
               const std::function<void(const std::string& url, bool loopback)>& started);
