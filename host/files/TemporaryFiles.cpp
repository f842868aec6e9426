/*
 * Removes registered temporary files and folders when a handled signal or, on Windows, a console
 * event ends the process. Both lists hold heap copies of the paths. Register and Forget change
 * them only inside a SignalBlock. On Posix that block masks the handled signals; on Windows it
 * takes the recursive mutex the console handler also takes. The handler therefore never walks a
 * half-changed list. Handlers are installed at the first registration, and files go before folders
 * because rmdir and RemoveDirectoryW fail on a folder that is not empty.
 */
#include "host/files/TemporaryFiles.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <mutex>

#include "host/common/Utf16Text.h"
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// Owned copies of the registered paths, files first removed, then folders.
// Changed only while the signals are blocked, so the handler always sees a
// consistent list.
#ifdef _WIN32
using PathCopy = wchar_t*;
PathCopy CopyOf(const std::string& path) {
  const std::u16string wide = Utf8ToUtf16(path);
  // calloc zeroes the whole buffer, so after copying size() characters the copy still ends in a
  // wide null that wcscmp and DeleteFileW rely on.
  auto* copy = static_cast<wchar_t*>(std::calloc(wide.size() + 1, sizeof(wchar_t)));
  std::memcpy(copy, wide.data(), wide.size() * sizeof(wchar_t));
  return copy;
}
bool Same(const std::string& path, PathCopy copy) {
  const std::u16string wide = Utf8ToUtf16(path);
  return std::wcscmp(reinterpret_cast<const wchar_t*>(wide.c_str()), copy) == 0;
}
#else
using PathCopy = char*;
PathCopy CopyOf(const std::string& path) { return strdup(path.c_str()); }
bool Same(const std::string& path, PathCopy copy) { return std::strcmp(path.c_str(), copy) == 0; }
#endif

std::vector<PathCopy>& Files() {
  static std::vector<PathCopy> paths;
  return paths;
}
std::vector<PathCopy>& Folders() {
  static std::vector<PathCopy> paths;
  return paths;
}

// Called from the handlers, so it only walks the lists and calls unlink and rmdir, ignoring each
// failure and leaving every entry listed.
void RemoveAll() {
#ifdef _WIN32
  for (PathCopy p : Files()) DeleteFileW(p);
  for (PathCopy p : Folders()) RemoveDirectoryW(p);
#else
  for (PathCopy p : Files()) unlink(p);
  for (PathCopy p : Folders()) rmdir(p);
#endif
}

#ifdef _WIN32
std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}

// Runs on a thread of its own; the process ends when it returns FALSE.
BOOL WINAPI RemoveOnControl(DWORD) {
  // Waits on the lock a SignalBlock holds, so removal starts only after a registration in progress
  // has finished.
  const std::lock_guard<std::recursive_mutex> hold(Lock());
  RemoveAll();
  return FALSE;
}

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetConsoleCtrlHandler(RemoveOnControl, TRUE);
}
#else
constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

extern "C" void RemoveAndDie(int signal) {
  RemoveAll();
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
    // A signal whose disposition cannot be read, or that is already ignored, keeps its current
    // handling.
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndDie;
    // Every signal is masked while the handler runs, so a second handled signal cannot interrupt
    // the removal halfway.
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}
#endif

void Register(std::vector<PathCopy>& list, const std::string& path) {
  const SignalBlock block;
  InstallHandlers();
  list.push_back(CopyOf(path));
}

void Forget(std::vector<PathCopy>& list, const std::string& path) {
  const SignalBlock block;
  // Only the first matching entry is freed and erased; a path registered twice needs two calls,
  // and an unlisted path changes nothing.
  for (size_t k = 0; k < list.size(); ++k) {
    if (Same(path, list[k])) {
      std::free(list[k]);
      list.erase(list.begin() + static_cast<long>(k));
      return;
    }
  }
}

}  // namespace

SignalBlock::SignalBlock() {
#ifdef _WIN32
  Lock().lock();
#else
  static_assert(sizeof(sigset_t) <= sizeof Saved);
  sigset_t block, saved;
  sigemptyset(&block);
  for (int signal : Signals) sigaddset(&block, signal);
  // The previous mask is saved and restored whole by the destructor, so nested blocks unwind to
  // exactly the mask each one found.
  sigprocmask(SIG_BLOCK, &block, &saved);
  std::memcpy(Saved, &saved, sizeof saved);
#endif
}

SignalBlock::~SignalBlock() {
#ifdef _WIN32
  Lock().unlock();
#else
  sigset_t saved;
  std::memcpy(&saved, Saved, sizeof saved);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
#endif
}

void RegisterTemporaryFile(const std::string& path) { Register(Files(), path); }
void ForgetTemporaryFile(const std::string& path) { Forget(Files(), path); }
void RegisterTemporaryFolder(const std::string& path) { Register(Folders(), path); }
void ForgetTemporaryFolder(const std::string& path) { Forget(Folders(), path); }
