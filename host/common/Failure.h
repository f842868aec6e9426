// The test host's one error style: whatever cannot do its job (a command,
// loading the module, the temporary folder, the viewer's server and site)
// throws a Failure, and the command line prints its message as one line on
// stderr and exits with its code: 2 for a mistake on the command line (and
// for velorn check, an input it cannot read), 1 for a failure of the work.
#pragma once

#include <stdexcept>
#include <string>

struct Failure : std::runtime_error {
  explicit Failure(const std::string& message, int exitCode = 1)
      : std::runtime_error(message), Message(message), ExitCode(exitCode) {}
  std::string Message;
  int ExitCode;
};

constexpr int UsageExitCode = 2;

// A mistake on the command line: names the option and what it accepts.
inline Failure UsageFailure(const std::string& message) { return Failure(message, UsageExitCode); }
