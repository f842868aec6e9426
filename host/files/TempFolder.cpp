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
// for removal by a signal, and writes bytes to it. Returns false when the
// name is taken; throws a Failure "what: reason", leaving no file, when it
// cannot be written in full.
bool WriteNewFile(const std::filesystem::path& path, const std::string& bytes, const std::string& what) {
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
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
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
    unlink(path.c_str());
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
    if (WriteNewFile(path, bytes, failure)) return Utf8(path);
  }
  throw Failure(failure + ": no free name");
}

TempFolder::TempFolder(const std::string& prefix) : Prefix(prefix) { Create(); }

void TempFolder::Create() {
  const std::filesystem::path base = SystemTemporaryFolder("cannot create a folder for temporary files");
  const SignalBlock block;  // no signal between creating and registering
#ifdef _WIN32
  // The user's temporary folder is the user's own; a fresh name that did not
  // exist before is a folder nobody else has handed us.
  DWORD error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = base / (Prefix + RandomName(12));
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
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
#endif
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(Folder, ec);
  ForgetTemporaryFolder(Utf8(Folder));
}

std::filesystem::path TempFolder::WriteFile(const std::string& name, const std::string& bytes) {
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(Folder, ec))) {
    // Gone (a cleaner of the temporary folder): a fresh one, never the old
    // name, which anyone could have taken since.
    ForgetTemporaryFolder(Utf8(Folder));
    Create();
  }
  const std::filesystem::path path = Folder / name;
  if (!WriteNewFile(path, bytes, "cannot write a file in " + Utf8(Folder)))
    throw Failure("cannot write a file in " + Utf8(Folder) + ": " + Utf8(path.filename()) + " exists already");
  return path;
}

void TempFolder::Remove(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  ForgetTemporaryFile(Utf8(file));
}
