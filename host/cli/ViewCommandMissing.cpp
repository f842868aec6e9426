// `velorn view` in a host built without its viewer (three.js was not in
// node_modules when it was configured).
#include "host/cli/ViewCommand.h"

#include "host/common/Failure.h"

void ViewCommand(const std::string&, const std::string&, const std::string&, int) {
  throw Failure{"this velorn was built without its viewer: three.js was not in node_modules; install npm "
                "(or run scripts/install-deps build) and configure and build again"};
}
