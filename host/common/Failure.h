// The test host's one error style: whatever cannot do its job (a command,
// loading the module, the temporary folder, the viewer's server and site)
// throws a Failure, and the command line prints its message as one line on
// stderr and exits with its code (ExitStatus.h). Code that also runs where
// nothing may throw (the WebAssembly build, callers that handle the reason
// themselves) returns its Failure instead, as a MaybeFailure: empty when the
// job was done.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "host/common/ExitStatus.h"

struct Failure : std::runtime_error {
  explicit Failure(const std::string& message, int exitCode = ExitFailed.Code)
      : std::runtime_error(message), Message(message), ExitCode(exitCode) {}
  std::string Message;
  int ExitCode;
};

using MaybeFailure = std::optional<Failure>;

constexpr int UsageExitCode = ExitMistake.Code;

// A mistake on the command line: names the option and what it accepts.
inline Failure UsageFailure(const std::string& message) { return Failure(message, UsageExitCode); }
