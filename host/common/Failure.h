// The test host's one error style: a command that cannot do its job throws
// a Failure, and main prints its message as one line on stderr and exits
// non-zero. A Usage failure is a mistake on the command line (exit 2); any
// other is a failure of the work itself (exit 1).
#pragma once

#include <string>

struct Failure {
  std::string Message;
  bool Usage = false;
};

// A mistake on the command line: names the option and what it accepts.
inline Failure UsageFailure(std::string message) { return Failure{std::move(message), true}; }
