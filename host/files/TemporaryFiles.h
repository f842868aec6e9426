// Temporary files that must not outlive the host: each one registered here
// is removed when SIGINT, SIGTERM, SIGHUP or SIGPIPE ends the process (the
// signal then ends it as it would have). A signal the process was started
// with ignored stays ignored. Nothing happens on platforms without them.
#pragma once

#include <string>

// Registers path; from now on a signal removes it. Call with the signals
// blocked (see TemporaryFileGuard) between creating the file and this call,
// so no signal falls in between.
void RegisterTemporaryFile(const std::string& path);

// Forgets path (after it was renamed or removed).
void ForgetTemporaryFile(const std::string& path);

// Blocks the four signals for its lifetime.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  unsigned char Saved[256];
};
