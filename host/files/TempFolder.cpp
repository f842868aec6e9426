#include "host/files/TempFolder.h"

#include <algorithm>
#include <system_error>

#include "host/common/Failure.h"
#include "host/common/SystemError.h"
#include "host/files/RandomName.h"
#include "host/files/TemporaryFiles.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

#ifdef _WIN32
constexpr int CurrentFolder = 0;  // unused: Windows makes files by path
#else
constexpr int CurrentFolder = AT_FDCWD;
#endif

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path SystemTemporaryFolder(const std::string& what) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) throw Failure(what + ": no temporary folder: " + ec.message());
  return base;
}

// Creates path, a file that must be new (private to the user), registers it
// for removal by a signal, and writes bytes to it. On Posix the file is made
// as name in the folder held as folder (AT_FDCWD: path itself). Returns false
// when the name is taken; throws a Failure "what: reason", leaving no file,
// when it cannot be written in full.
bool WriteNewFile([[maybe_unused]] int folder, [[maybe_unused]] const std::string& name,
                  const std::filesystem::path& path, const std::string& bytes, const std::string& what) {
  const SignalBlock block;  // no signal between creating and registering
#ifdef _WIN32
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) return false;
  if (file == INVALID_HANDLE_VALUE) throw Failure(what + ": " + LastErrorText());
  RegisterTemporaryFile(Utf8(path));
  DWORD done = 0;
  bool written = true;
  for (size_t at = 0; written && at < bytes.size(); at += done)
    written = WriteFile(file, bytes.data() + at, static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1u << 30)),
                        &done, nullptr) != 0;
  DWORD error = written ? 0 : GetLastError();
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  if (error != 0) {
    DeleteFileW(path.c_str());
    ForgetTemporaryFile(Utf8(path));
    throw Failure(what + ": " + WindowsErrorText(error));
  }
#else
  const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 && errno == EEXIST) return false;
  if (fd < 0) throw Failure(what + ": " + ErrnoText(errno));
  RegisterTemporaryFile(path.string());
  size_t at = 0;
  int error = 0;
  while (at < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    at += static_cast<size_t>(n);
  }
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    unlinkat(folder, name.c_str(), 0);
    ForgetTemporaryFile(path.string());
    throw Failure(what + ": " + ErrnoText(error));
  }
#endif
  return true;
}

}  // namespace

std::string PrivateTemporaryFile(const std::string& bytes, const std::string& what) {
  const std::string failure = what + ": cannot copy it to a temporary file";
  const std::filesystem::path base = SystemTemporaryFolder(failure);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path = base / ("velorn-" + RandomName(10));
    if (WriteNewFile(CurrentFolder, path.string(), path, bytes, failure)) return Utf8(path);
  }
  throw Failure(failure + ": no free name");
}

TempFolder::TempFolder(const std::string& prefix) : Prefix(prefix) { Create(); }

void TempFolder::Create() {
  const std::filesystem::path base = SystemTemporaryFolder("cannot create a folder for temporary files");
  const SignalBlock block;  // no signal between creating and registering
#ifdef _WIN32
  // A fresh name that did not exist before is a folder nobody else has
  // handed us; held without sharing its removal, nobody takes it away.
  DWORD error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / (Prefix + RandomName(12));
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      const HANDLE held = CreateFileW(candidate.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (held == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        RemoveDirectoryW(candidate.c_str());
        break;
      }
      Held = held;
      Folder = candidate;
      RegisterTemporaryFolder(Utf8(Folder));
      return;
    }
    error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) break;
  }
  throw Failure("cannot create a folder in " + Utf8(base) + ": " + WindowsErrorText(error));
#else
  std::string pattern = (base / (Prefix + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw Failure("cannot create a folder in " + base.string() + ": " + ErrnoText(errno));
  RegisterTemporaryFolder(pattern);
  Folder = pattern;
  Held = open(pattern.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (Held < 0 || !Own()) {
    const int error = Held < 0 ? errno : EPERM;
    Release();
    throw Failure("cannot create a folder in " + base.string() + ": " + ErrnoText(error));
  }
#endif
}

bool TempFolder::Own() const {
#ifdef _WIN32
  BY_HANDLE_FILE_INFORMATION held{}, named{};
  if (Held == nullptr || !GetFileInformationByHandle(static_cast<HANDLE>(Held), &held)) return false;
  const HANDLE now = CreateFileW(Folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (now == INVALID_HANDLE_VALUE) return false;
  const bool same = GetFileInformationByHandle(now, &named) && named.dwVolumeSerialNumber == held.dwVolumeSerialNumber &&
                    named.nFileIndexHigh == held.nFileIndexHigh && named.nFileIndexLow == held.nFileIndexLow;
  CloseHandle(now);
  return same;
#else
  struct stat held {}, named {};
  return Held >= 0 && fstat(Held, &held) == 0 && S_ISDIR(held.st_mode) && held.st_nlink > 0 &&
         held.st_uid == geteuid() && (held.st_mode & 0077) == 0 &&
         lstat(Folder.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
#endif
}

// Lets go of the folder, removing it only while it is still this one's own.
// The hold goes first: on Windows it keeps everyone from removing the
// folder, this process included.
void TempFolder::Release() {
  const bool own = Own();
#ifdef _WIN32
  if (Held != nullptr) CloseHandle(static_cast<HANDLE>(Held));
  Held = nullptr;
#else
  if (Held >= 0) close(Held);
  Held = -1;
#endif
  if (own) {
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  for (const std::string& name : Written) ForgetTemporaryFile(Utf8(Folder / name));
  Written.clear();
  ForgetTemporaryFolder(Utf8(Folder));
}

TempFolder::~TempFolder() { Release(); }

std::filesystem::path TempFolder::WriteFile(const std::string& name, const std::string& bytes) {
  if (!Own()) {
    // Gone, or no longer this one's (a cleaner of the temporary folder,
    // another user's folder of the same name): a fresh one, never the old
    // name, which anyone could have taken since.
    Release();
    Create();
  }
  const std::filesystem::path path = Folder / name;
#ifdef _WIN32
  const int held = CurrentFolder;
#else
  const int held = Held;
#endif
  if (!WriteNewFile(held, name, path, bytes, "cannot write a file in " + Utf8(Folder)))
    throw Failure("cannot write a file in " + Utf8(Folder) + ": " + Utf8(path.filename()) + " exists already");
  Written.insert(name);
#ifndef _WIN32
  // The module opens the file through the held folder, whatever its name
  // names by then.
  const std::string throughHeld = "/proc/self/fd/" + std::to_string(Held) + "/" + name;
  struct stat viaHeld {}, written {};
  if (stat(throughHeld.c_str(), &viaHeld) == 0 && fstatat(Held, name.c_str(), &written, AT_SYMLINK_NOFOLLOW) == 0 &&
      viaHeld.st_dev == written.st_dev && viaHeld.st_ino == written.st_ino)
    return throughHeld;
#endif
  return path;
}

void TempFolder::Remove(const std::filesystem::path& file) {
  const std::string name = Utf8(file.filename());
#ifdef _WIN32
  std::error_code ignored;
  std::filesystem::remove(Folder / file.filename(), ignored);
#else
  unlinkat(Held, name.c_str(), 0);
#endif
  ForgetTemporaryFile(Utf8(Folder / file.filename()));
  Written.erase(name);
}
