#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>

#include "host/common/Failure.h"
#include "host/files/OutputFile.h"
#include "host/files/TemporaryFiles.h"

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw Failure{"output " + path + ": " + reason};
}

[[noreturn]] void FailErrno(const std::string& path, int error) {
  Fail(path, std::string("cannot be written: ") + std::strerror(error));
}

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a path finally names: symlinks followed, each relative one from
// its own folder. A dangling link names the file it points at.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = readlink(current.c_str(), target.data(), target.size());
    if (n < 0) return current;  // opening it will report why
    target.resize(static_cast<size_t>(n));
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
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = folder + "/.velorn-";
  for (int k = 0; k < 6; ++k) name += Letters[random() % (sizeof Letters - 1)];
  return name;
}

}  // namespace

OutputFiles::Pending::~Pending() {
  if (Temporary.empty()) return;
  unlink(Temporary.c_str());
  ForgetTemporaryFile(Temporary);
}

void OutputFiles::Add(const std::string& path, std::string bytes) {
  auto item = std::make_unique<Pending>();
  item->Path = path;
  if (path == "-") {
    AddStandardOutput(std::move(item), std::move(bytes));
    return;
  }
  if (path.empty()) Fail("''", "an empty file name");
  item->Target = FollowLinks(path);
  for (const auto& other : Items)
    if (!other->Stdout && other->Target == item->Target) Fail(path, "named twice");

  struct stat existing {};
  const bool exists = stat(item->Target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) FailErrno(path, errno);
  if (exists && S_ISDIR(existing.st_mode)) Fail(path, "is a directory");
  if (exists && !S_ISREG(existing.st_mode)) {
    // Devices and FIFOs are written, never replaced.
    item->InPlace = true;
    item->Bytes = std::move(bytes);
    Items.push_back(std::move(item));
    return;
  }
  if (exists) {
    // Only a user who could write the file may replace it.
    const int probe = open(item->Target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (probe < 0) FailErrno(path, errno);
    fstat(probe, &existing);
    close(probe);
  }

  const std::string folder = Folder(item->Target);
  int fd = -1;
  {
    const SignalBlock block;  // no signal between creating and registering
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      item->Temporary = TemporaryName(folder);
      // A new file: 0666 less the umask, as the open call applies it.
      fd = open(item->Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, exists ? 0600 : 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      const int error = errno;
      item->Temporary.clear();
      FailErrno(path, error);
    }
    RegisterTemporaryFile(item->Temporary);
  }
  bool written = WriteAll(fd, bytes);
  int error = errno;
  if (written && exists) {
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
  if (!written) FailErrno(path, error);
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
      if (fd < 0) FailErrno(item->Path, errno);
      bool written = WriteAll(fd, item->Bytes);
      int error = errno;
      if (close(fd) != 0 && written) written = false, error = errno;
      if (!written) FailErrno(item->Path, error);
    }
    item->Bytes.clear();
  }
  for (const auto& item : Items) {
    if (item->Temporary.empty()) continue;
    if (rename(item->Temporary.c_str(), item->Target.c_str()) != 0) FailErrno(item->Path, errno);
    ForgetTemporaryFile(item->Temporary);
    item->Temporary.clear();
  }
  Items.clear();
}
