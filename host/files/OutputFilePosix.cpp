#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/common/Failure.h"
#include "host/files/OutputFile.h"
#include "host/files/RandomName.h"
#include "host/files/TemporaryFiles.h"

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw Failure("output " + path + ": " + reason);
}

[[noreturn]] void FailErrno(const std::string& path, const std::string& what, int error) {
  Fail(path, what + ": " + std::strerror(error));
}

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

OutputFiles::Identity IdentityOf(const struct stat& st) {
  const uint64_t changed = static_cast<uint64_t>(st.st_ctim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_ctim.tv_nsec);
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true, changed ^ (uint64_t{st.st_mode & S_IFMT} << 48)};
}

// Whether a folder is shared as /tmp is: sticky and writable by everyone.
bool SharedFolder(const struct stat& folder) { return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH); }

// The file a path finally names, its folder made canonical: symlinks
// followed as the system would follow them for this user, each relative
// one from its own folder. A dangling link names the file it points at.
std::string Resolve(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    const std::string name = BaseName(current);
    if (name.empty() || name == "." || name == "..") Fail(path, "names a folder, not a file");
    struct stat st {};
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      char canonical[PATH_MAX];
      const std::string folder = Folder(current);
      if (realpath(folder.c_str(), canonical) == nullptr) FailErrno(path, "its folder " + folder + " cannot be reached", errno);
      const std::string base = canonical;
      return (base == "/" ? "" : base) + "/" + name;
    }
    // The system's protection of links in shared folders, applied to the
    // user's own writes too: a link there that another user planted is
    // never followed.
    struct stat folder {};
    if (stat(Folder(current).c_str(), &folder) == 0 && SharedFolder(folder) && st.st_uid != geteuid() &&
        st.st_uid != folder.st_uid)
      Fail(path, "is a symbolic link " + current + " that another user (uid " + std::to_string(st.st_uid) +
                     ") owns in the shared folder " + Folder(current) +
                     "; such links are not followed, as the system would not follow them");
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = readlink(current.c_str(), target.data(), target.size());
    if (n < 0) FailErrno(path, "the symbolic link " + current + " cannot be read", errno);
    target.resize(static_cast<size_t>(n));
    if (target.empty()) Fail(path, "is an empty symbolic link");
    current = target.front() == '/' ? target : Folder(current) + "/" + target;
  }
  Fail(path, "cannot be written: too many levels of symbolic links");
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

// A short name no other file has, in folder: ".velorn-" and six letters.
std::string TemporaryName(const std::string& folder) {
  return (folder == "/" ? "" : folder) + "/.velorn-" + RandomName(6);
}

// rename, and for a target that must be new, never over a file another
// program made meanwhile (where the file system can tell).
int Rename(const std::string& from, const std::string& to, bool mustBeNew) {
#ifdef RENAME_NOREPLACE
  if (mustBeNew) {
    const int done = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (done == 0 || (errno != EINVAL && errno != ENOSYS)) return done;
  }
#else
  (void)mustBeNew;
#endif
  return rename(from.c_str(), to.c_str());
}

// Why the user may not replace an existing file, or "".
std::string Unreplaceable(const std::string& target, const struct stat& file) {
  // Only a user who could write the file may replace it.
  const int probe = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (probe < 0) return std::string("cannot be replaced: ") + std::strerror(errno);
  close(probe);
  // In a sticky folder only the file's owner or the folder's may remove it.
  const std::string folder = Folder(target);
  struct stat st {};
  if (stat(folder.c_str(), &st) == 0 && (st.st_mode & S_ISVTX) && geteuid() != 0 && file.st_uid != geteuid() &&
      st.st_uid != geteuid())
    return "cannot be replaced: it belongs to another user (uid " + std::to_string(file.st_uid) +
           ") in the sticky folder " + folder + ", where only its owner or the folder's may replace it";
  return "";
}

}  // namespace

OutputFiles::Pending::~Pending() {
  if (!Temporary.empty()) {
    unlink(Temporary.c_str());
    ForgetTemporaryFile(Temporary);
  }
  if (!Backup.empty()) unlink(Backup.c_str());
}

void OutputFiles::Keep(const std::string& path, const std::string& what) {
  struct stat st {};
  if (path == "-" || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  Inputs.push_back({path, what, IdentityOf(st)});
}

void OutputFiles::Add(const std::string& path, std::string bytes) {
  auto item = std::make_unique<Pending>();
  item->Path = path;
  if (path == "-") {
    AddStandardOutput(std::move(item), std::move(bytes));
    return;
  }
  if (path.empty()) Fail("''", "an empty file name");
  item->Target = Resolve(path);

  struct stat existing {};
  item->Exists = stat(item->Target.c_str(), &existing) == 0;
  if (!item->Exists && errno != ENOENT) FailErrno(path, "cannot be written", errno);
  if (item->Exists && S_ISDIR(existing.st_mode)) Fail(path, "is a directory");
  if (item->Exists) item->File = IdentityOf(existing);
  CheckDistinct(*item);
  if (item->Exists && !S_ISREG(existing.st_mode)) {
    // Devices and FIFOs are written, never replaced.
    item->InPlace = true;
    item->Bytes = std::move(bytes);
    Items.push_back(std::move(item));
    return;
  }
  if (item->Exists)
    if (const std::string why = Unreplaceable(item->Target, existing); !why.empty()) Fail(path, why);

  const std::string folder = Folder(item->Target);
  int fd = -1;
  {
    const SignalBlock block;  // no signal between creating and registering
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      item->Temporary = TemporaryName(folder);
      // A new file: 0666 less the umask, as the open call applies it.
      fd = open(item->Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                item->Exists ? 0600 : 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      const int error = errno;
      item->Temporary.clear();
      FailErrno(path,
                "cannot be written: the new file is made beside it, in " + folder +
                    ", and renamed into place, so that folder must be writable",
                error);
    }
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

void OutputFiles::Commit() {
  // What cannot be taken back goes first, so that a failure there still
  // leaves every replaced file as it was.
  for (const auto& item : Items) {
    if (item->Stdout) {
      std::fflush(stdout);
      if (!WriteAll(STDOUT_FILENO, item->Bytes)) Fail("-", std::string("standard output: ") + std::strerror(errno));
    } else if (item->InPlace) {
      const int fd = open(item->Target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) FailErrno(item->Path, "cannot be written", errno);
      bool written = WriteAll(fd, item->Bytes);
      int error = errno;
      if (close(fd) != 0 && written) written = false, error = errno;
      if (!written) FailErrno(item->Path, "cannot be written", error);
    }
    item->Bytes.clear();
  }

  // The replacements and their undoing are not cut short by a signal.
  const SignalBlock block;
  // Each target is still what was checked: the same file, unchanged, or
  // none.
  for (const auto& item : Items) {
    if (item->Temporary.empty() || !item->Exists) continue;
    struct stat now {};
    const bool same = stat(item->Target.c_str(), &now) == 0 && IdentityOf(now) == item->File &&
                      IdentityOf(now).Version == item->File.Version;
    if (!same) Fail(item->Path, "changed while the outputs were written; no file was replaced");
  }
  // Each replaced file is kept by a second name until all are in place.
  // Where no hard link can be made, the file itself is renamed aside.
  std::vector<bool> renameAside(Items.size(), false);
  for (size_t k = 0; k < Items.size(); ++k) {
    Pending& item = *Items[k];
    if (item.Temporary.empty() || !item.Exists) continue;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string backup = TemporaryName(Folder(item.Target));
      if (link(item.Target.c_str(), backup.c_str()) == 0) {
        item.Backup = backup;
        break;
      }
      if (errno != EEXIST) {
        renameAside[k] = true;
        break;
      }
    }
  }
  size_t placed = 0;
  std::string failure;
  for (; placed < Items.size(); ++placed) {
    Pending& item = *Items[placed];
    if (item.Temporary.empty()) continue;
    if (renameAside[placed]) {
      const std::string aside = TemporaryName(Folder(item.Target));
      if (rename(item.Target.c_str(), aside.c_str()) != 0) {
        failure = std::string("cannot be replaced: ") + std::strerror(errno);
        break;
      }
      item.Backup = aside;
    }
    if (Rename(item.Temporary, item.Target, !item.Exists) != 0) {
      failure = errno == EEXIST ? "was made by another program while the outputs were written"
                                : std::string("cannot be put in place: ") + std::strerror(errno);
      if (renameAside[placed] && rename(item.Backup.c_str(), item.Target.c_str()) == 0) item.Backup.clear();
      break;
    }
    ForgetTemporaryFile(item.Temporary);
    item.Temporary.clear();
  }
  if (!failure.empty()) {
    // Every target as it was: the kept files back, the new ones gone.
    std::string lost;
    for (size_t k = 0; k < placed; ++k) {
      Pending& item = *Items[k];
      if (item.Stdout || item.InPlace) continue;
      if (item.Backup.empty()) {
        unlink(item.Target.c_str());
      } else if (rename(item.Backup.c_str(), item.Target.c_str()) != 0) {
        // Never lost: the old file stays under its second name.
        lost += "; the old " + item.Target + " is kept as " + item.Backup;
      }
      item.Backup.clear();
    }
    if (renameAside[placed] && !Items[placed]->Backup.empty()) {
      lost += "; the old " + Items[placed]->Target + " is kept as " + Items[placed]->Backup;
      Items[placed]->Backup.clear();
    }
    Fail(Items[placed]->Path, failure + (lost.empty() ? "; no file was replaced" : lost));
  }
  Items.clear();  // and with them the kept files
}
