// The web server of `velorn view`: HTTP/1.1 on one address and port, each
// GET or HEAD answered by the site; runs until SIGINT or SIGTERM.
#pragma once

#include <functional>
#include <string>

#include "host/view/ViewSite.h"

// Listens on address (a numeric address or a host name) and port (0: any
// free port), calls started with the address to print, and serves until a
// signal to stop. Throws std::runtime_error when it cannot listen.
void ServeView(ViewSite& site, const std::string& address, int port,
               const std::function<void(const std::string& url, bool loopback)>& started);
