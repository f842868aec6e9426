// Temporary files and folders that must not outlive the host: each one
// registered here is removed when SIGINT, SIGTERM, SIGHUP, SIGQUIT or
// SIGPIPE ends the process (the signal then ends it as it would have), and
// on Windows when Ctrl-C, Ctrl-Break or closing the console does. A signal
// the process was started with ignored stays ignored. A folder is removed
// once the files registered in it are.
#pragma once

#include <string>

// Registers path (UTF-8 on Windows); from now on a signal removes it. Call
// with the signals blocked (SignalBlock) between creating the file and this
// call, so no signal falls in between.
void RegisterTemporaryFile(const std::string& path);

// Forgets path (after it was renamed or removed).
void ForgetTemporaryFile(const std::string& path);

// The same for an empty folder, whose files are registered one by one.
void RegisterTemporaryFolder(const std::string& path);
void ForgetTemporaryFolder(const std::string& path);

// Blocks the signals above for its lifetime (on Windows, holds the console
// handler back until the registry is consistent).
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  unsigned char Saved[256];
};
