#include "host/files/TemporaryFiles.h"

#include <cstring>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Owned copies of the registered paths. Changed only while the signals are
// blocked, so the handler always sees a consistent list.
std::vector<char*>& Registered() {
  static std::vector<char*> paths;
  return paths;
}

extern "C" void RemoveAndDie(int signal) {
  const std::vector<char*>& paths = Registered();
  for (size_t k = 0; k < paths.size(); ++k) unlink(paths[k]);
  // The handler was installed with SA_RESETHAND: the signal, raised again,
  // ends the process once the handler returns.
  raise(signal);
}

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : Signals) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndDie;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}
#endif

}  // namespace

SignalBlock::SignalBlock() {
#ifndef _WIN32
  static_assert(sizeof(sigset_t) <= sizeof Saved);
  sigset_t block, saved;
  sigemptyset(&block);
  for (int signal : Signals) sigaddset(&block, signal);
  sigprocmask(SIG_BLOCK, &block, &saved);
  std::memcpy(Saved, &saved, sizeof saved);
#endif
}

SignalBlock::~SignalBlock() {
#ifndef _WIN32
  sigset_t saved;
  std::memcpy(&saved, Saved, sizeof saved);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
#endif
}

void RegisterTemporaryFile(const std::string& path) {
#ifndef _WIN32
  const SignalBlock block;
  InstallHandlers();
  Registered().push_back(strdup(path.c_str()));
#else
  (void)path;
#endif
}

void ForgetTemporaryFile(const std::string& path) {
#ifndef _WIN32
  const SignalBlock block;
  std::vector<char*>& paths = Registered();
  for (size_t k = 0; k < paths.size(); ++k) {
    if (std::strcmp(path.c_str(), paths[k]) == 0) {
      free(paths[k]);
      paths.erase(paths.begin() + static_cast<long>(k));
      return;
    }
  }
#else
  (void)path;
#endif
}
