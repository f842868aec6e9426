// Names resolved as the system would let this user resolve them, one
// component at a time, each folder held by a descriptor (Posix). A symbolic
// link, on the way or at the end, is followed only where the kernel's
// protection of links would follow it: a link in a folder that is sticky
// and writable by everyone (such as /tmp) only when the user owns it or the
// folder's owner does. Every other link is refused, whoever runs the host,
// root included. The magic links of /proc (/dev/stdin, /dev/fd/N) that name
// no path, such as a pipe's, are opened through, as they stand.
#pragma once

#ifndef _WIN32

#include <sys/stat.h>

#include <string>

// A descriptor, closed when done.
class HeldFd {
 public:
  HeldFd() = default;
  explicit HeldFd(int fd) : Fd(fd) {}
  ~HeldFd();
  HeldFd(HeldFd&& o) noexcept : Fd(o.Fd) { o.Fd = -1; }
  HeldFd& operator=(HeldFd&& o) noexcept;
  HeldFd(const HeldFd&) = delete;
  HeldFd& operator=(const HeldFd&) = delete;
  int Get() const { return Fd; }
  int Release() {
    const int fd = Fd;
    Fd = -1;
    return fd;
  }

 private:
  int Fd = -1;
};

// Where a path finally leads: its folder, held, and the last name in it.
struct WalkedName {
  HeldFd Folder;       // an O_PATH descriptor of the folder
  struct stat FolderStat {};
  std::string Name;    // never "", "." or ".."
  std::string Shown;   // the path walked, for messages: links replaced by what they name
  bool Magic = false;  // Name is a magic link of /proc, to be opened through
};

// Whether a folder is shared as /tmp is: sticky and writable by everyone.
bool SharedFolder(const struct stat& folder);

// Why a symbolic link (link, in the folder folderShown) must not be
// followed by this user, or "".
std::string LinkRefusal(const struct stat& link, const struct stat& folder, const std::string& linkShown,
                        const std::string& folderShown);

// Resolves path to its folder and last name, following every link the
// rule above allows, the last one included. Throws a Failure
// "what: reason" for a link the rule refuses, a folder that cannot be
// reached, or a name of a folder ("dir/", "..").
WalkedName WalkPath(const std::string& path, const std::string& what);

// Opens path for reading (flags added to O_RDONLY) through WalkPath; the
// last name is opened with O_NOFOLLOW. Returns the descriptor, or -1 with
// errno set; a refused link or unreachable folder throws as WalkPath does.
int OpenWalked(const std::string& path, const std::string& what, int flags);

#endif
