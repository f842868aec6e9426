// Posix: every output's folder is held by a descriptor from the moment its
// path is walked (PathWalk.h); the temporary file, the kept old file and
// the replacement are names in that folder, never a path looked up again.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/common/Failure.h"
#include "host/common/SystemError.h"
#include "host/files/OutputFile.h"
#include "host/files/PathWalk.h"
#include "host/files/RandomName.h"
#include "host/files/TemporaryFiles.h"

struct OutputFiles::Pending::System {
  HeldFd Folder;
  struct stat FolderStat {};
  std::string Name, TemporaryName, BackupName;
  std::string FolderShown;
  bool Magic = false;
  // A device or FIFO: the descriptor it is written through; a FIFO that had
  // no reader when checked is opened at the commit and must be the same.
  HeldFd Fd;
  struct stat Checked {};
};

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw Failure("output " + path + ": " + reason);
}

[[noreturn]] void FailErrno(const std::string& path, const std::string& what, int error) {
  Fail(path, what + ": " + ErrnoText(error));
}

OutputFiles::Identity IdentityOf(const struct stat& st) {
  const uint64_t changed = static_cast<uint64_t>(st.st_ctim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_ctim.tv_nsec);
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true, changed ^ (uint64_t{st.st_mode & S_IFMT} << 48)};
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A short name no other file has: ".velorn-" and six letters.
std::string TemporaryName() { return ".velorn-" + RandomName(6); }

// renameat, and for a target that must be new, never over a file another
// program made meanwhile (where the file system can tell).
int Rename(int folder, const std::string& from, const std::string& to, bool mustBeNew) {
#ifdef RENAME_NOREPLACE
  if (mustBeNew) {
    const int done = renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE);
    if (done == 0 || (errno != EINVAL && errno != ENOSYS)) return done;
  }
#else
  (void)mustBeNew;
#endif
  return renameat(folder, from.c_str(), folder, to.c_str());
}

// Why the user may not write into, nor replace, a file of another user in a
// shared folder, or "": the system refuses such a FIFO or file to the shell's
// ">" there, root included. A file replaced there would keep that user as
// its owner, who could then change the host's bytes.
std::string SharedRefusal(const struct stat& file, const OutputFiles::Pending::System& os) {
  if (os.Magic || !SharedFolder(os.FolderStat) || file.st_uid == geteuid() || file.st_uid == os.FolderStat.st_uid)
    return "";
  return "cannot be written: it belongs to another user (uid " + std::to_string(file.st_uid) +
         ") in the shared folder " + os.FolderShown + ", where only its owner's or the folder's owner's is written";
}

// Opens the device or FIFO that stands at the name, checked before: never a
// link, and the same file.
int OpenChecked(const OutputFiles::Pending::System& os, bool block) {
  const int fd = openat(os.Folder.Get(), os.Name.c_str(),
                        O_WRONLY | O_CLOEXEC | O_NOCTTY | (block ? 0 : O_NONBLOCK) | (os.Magic ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_dev != os.Checked.st_dev || st.st_ino != os.Checked.st_ino) {
    close(fd);
    errno = ESTALE;
    return -1;
  }
  return fd;
}

}  // namespace

OutputFiles::Pending::Pending() = default;

OutputFiles::Pending::~Pending() {
  if (!Os) return;
  if (!Temporary.empty()) {
    unlinkat(Os->Folder.Get(), Os->TemporaryName.c_str(), 0);
    ForgetTemporaryFile(Temporary);
  }
  if (!Backup.empty()) unlinkat(Os->Folder.Get(), Os->BackupName.c_str(), 0);
}

void OutputFiles::Keep(const std::string& path, const std::string& what) {
  if (path == "-") return;
  try {
    const HeldFd fd(OpenWalked(path, what, O_PATH));
    struct stat st {};
    if (fd.Get() < 0 || fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    Inputs.push_back({path, what, IdentityOf(st)});
  } catch (const Failure&) {
    // An input that cannot be reached is said where it is read.
  }
}

void OutputFiles::Add(const std::string& path, std::string bytes) {
  auto item = std::make_unique<Pending>();
  item->Path = path;
  if (path == "-") {
    AddStandardOutput(std::move(item), std::move(bytes));
    return;
  }
  if (path.empty()) Fail("''", "an empty file name");
  item->Os = std::make_unique<Pending::System>();
  Pending::System& os = *item->Os;
  {
    WalkedName walked = WalkPath(path, "output " + path);
    os.Folder = std::move(walked.Folder);
    os.FolderStat = walked.FolderStat;
    os.Name = walked.Name;
    os.Magic = walked.Magic;
    item->Target = walked.Shown;
    const size_t slash = walked.Shown.find_last_of('/');
    os.FolderShown = slash == std::string::npos ? "." : slash == 0 ? "/" : walked.Shown.substr(0, slash);
  }
  item->Place = std::to_string(os.FolderStat.st_dev) + ":" + std::to_string(os.FolderStat.st_ino) + "/" + os.Name;

  // What stands at the name now, checked on a descriptor of it: written
  // into in place (a device, a FIFO), or replaced (a file).
  struct stat existing {};
  os.Fd = HeldFd(openat(os.Folder.Get(), os.Name.c_str(),
                        O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (os.Magic ? 0 : O_NOFOLLOW)));
  const int openError = errno;
  if (os.Fd.Get() >= 0) {
    item->Exists = fstat(os.Fd.Get(), &existing) == 0;
    if (!item->Exists) FailErrno(path, "cannot be written", errno);
  } else if (fstatat(os.Folder.Get(), os.Name.c_str(), &existing, os.Magic ? 0 : AT_SYMLINK_NOFOLLOW) == 0) {
    // A magic link is looked at as the kernel opens it: what it stands for.
    item->Exists = true;
    if (S_ISDIR(existing.st_mode)) Fail(path, "is a directory");
    if (S_ISLNK(existing.st_mode)) Fail(path, "became a symbolic link while it was checked");
    if (!(S_ISFIFO(existing.st_mode) && openError == ENXIO))
      FailErrno(path, S_ISREG(existing.st_mode) ? "cannot be replaced" : "cannot be written", openError);
    // A FIFO nobody reads yet: opened at the commit, when it must be this one.
  } else if (errno != ENOENT) {
    FailErrno(path, "cannot be written", errno);
  }
  if (item->Exists) item->File = IdentityOf(existing);
  os.Checked = existing;
  CheckDistinct(*item);
  if (item->Exists && !S_ISREG(existing.st_mode)) {
    if (const std::string why = SharedRefusal(existing, os); !why.empty()) Fail(path, why);
    if (os.Fd.Get() >= 0) fcntl(os.Fd.Get(), F_SETFL, fcntl(os.Fd.Get(), F_GETFL) & ~O_NONBLOCK);
    item->InPlace = true;
    item->Bytes = std::move(bytes);
    Items.push_back(std::move(item));
    return;
  }
  // A file is replaced, not written: its descriptor only showed the user
  // could write it.
  os.Fd = HeldFd();
  if (item->Exists)
    if (const std::string why = SharedRefusal(existing, os); !why.empty()) Fail(path, why);
  // In a sticky folder only the file's owner or the folder's may remove it.
  if (item->Exists && (os.FolderStat.st_mode & S_ISVTX) && geteuid() != 0 && existing.st_uid != geteuid() &&
      os.FolderStat.st_uid != geteuid())
    Fail(path, "cannot be replaced: it belongs to another user (uid " + std::to_string(existing.st_uid) +
                   ") in the sticky folder " + os.FolderShown + ", where only its owner or the folder's may replace it");

  int fd = -1;
  {
    const SignalBlock block;  // no signal between creating and registering
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      os.TemporaryName = TemporaryName();
      // A new file: 0666 less the umask, as the open call applies it.
      fd = openat(os.Folder.Get(), os.TemporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW,
                  item->Exists ? 0600 : 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0)
      FailErrno(path,
                "cannot be written: the new file is made beside it, in " + os.FolderShown +
                    ", and renamed into place, so that folder must be writable",
                errno);
    item->Temporary = InFolder(os.FolderShown, os.TemporaryName);
    // A signal removes it by a path: through the held folder where the
    // folder's own path is longer than the system takes.
    if (item->Temporary.size() >= PATH_MAX)
      item->Temporary = "/proc/self/fd/" + std::to_string(os.Folder.Get()) + "/" + os.TemporaryName;
    RegisterTemporaryFile(item->Temporary);
  }
  bool written = WriteAll(fd, bytes);
  int error = errno;
  if (written && item->Exists) {
    // The replacement keeps the file's owner where the user may set it, and
    // its mode; set-id bits only with the owner.
    mode_t mode = existing.st_mode & 07777;
    if ((existing.st_uid != geteuid() || existing.st_gid != getegid()) &&
        fchown(fd, existing.st_uid, existing.st_gid) != 0)
      mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    written = fchmod(fd, mode) == 0;
    error = errno;
  }
  if (written) written = fsync(fd) == 0 || errno == EINVAL, error = errno;
  if (close(fd) != 0 && written) written = false, error = errno;
  Items.push_back(std::move(item));
  if (!written) FailErrno(path, "cannot be written", error);
}

namespace output_platform {

void WriteStandardOutput(const std::string& bytes) {
  std::fflush(stdout);
  if (!WriteAll(STDOUT_FILENO, bytes)) Fail("-", "standard output: " + ErrnoText(errno));
}

void WriteInPlace(OutputFiles::Pending& item) {
  OutputFiles::Pending::System& os = *item.Os;
  if (os.Fd.Get() < 0) {
    os.Fd = HeldFd(OpenChecked(os, true));
    if (os.Fd.Get() < 0) {
      if (errno == ESTALE || errno == ELOOP) Fail(item.Path, "changed while the outputs were written; no file was replaced");
      FailErrno(item.Path, "cannot be written", errno);
    }
  }
  bool written = WriteAll(os.Fd.Get(), item.Bytes);
  int error = errno;
  if (close(os.Fd.Release()) != 0 && written) written = false, error = errno;
  if (!written) FailErrno(item.Path, "cannot be written", error);
}

bool StillAsChecked(const OutputFiles::Pending& item) {
  struct stat now {};
  if (fstatat(item.Os->Folder.Get(), item.Os->Name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
    return !item.Exists && errno == ENOENT;
  return item.Exists && IdentityOf(now) == item.File && IdentityOf(now).Version == item.File.Version;
}

std::string PutInPlace(OutputFiles::Pending& item) {
  OutputFiles::Pending::System& os = *item.Os;
  const int folder = os.Folder.Get();
  bool aside = false;
  if (item.Exists) {
    // The old file is kept by a second name until all are in place; where
    // no hard link can be made, the file itself is renamed aside.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string backup = TemporaryName();
      if (linkat(folder, os.Name.c_str(), folder, backup.c_str(), 0) == 0 ||
          (errno != EEXIST && (aside = renameat(folder, os.Name.c_str(), folder, backup.c_str()) == 0))) {
        os.BackupName = backup;
        item.Backup = InFolder(os.FolderShown, backup);
        break;
      }
      if (errno != EEXIST) return "cannot be replaced: " + ErrnoText(errno);
    }
    if (item.Backup.empty()) return "cannot be replaced: no free name for the old file";
  }
  if (Rename(folder, os.TemporaryName, os.Name, !item.Exists) != 0) {
    const int error = errno;
    if (aside && renameat(folder, os.BackupName.c_str(), folder, os.Name.c_str()) == 0) item.Backup.clear();
    else if (!aside && item.Exists) unlinkat(folder, os.BackupName.c_str(), 0), item.Backup.clear();
    return error == EEXIST ? "was made by another program while the outputs were written"
                           : "cannot be put in place: " + ErrnoText(error);
  }
  ForgetTemporaryFile(item.Temporary);
  item.Temporary.clear();
  return "";
}

bool PutBack(OutputFiles::Pending& item) {
  const OutputFiles::Pending::System& os = *item.Os;
  if (item.Backup.empty()) {
    unlinkat(os.Folder.Get(), os.Name.c_str(), 0);
    return true;
  }
  return renameat(os.Folder.Get(), os.BackupName.c_str(), os.Folder.Get(), os.Name.c_str()) == 0;
}

}  // namespace output_platform
