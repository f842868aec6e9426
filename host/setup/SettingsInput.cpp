#include "host/setup/SettingsInput.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/common/Failure.h"
#include "host/files/TempFolder.h"
#include "host/files/TemporaryFiles.h"
#include "uCSType/uCSType.h"

#ifdef _WIN32
#include <io.h>

#include "host/common/Utf16Text.h"
#else
#include <unistd.h>

#include "host/files/PathWalk.h"
#include "host/common/Utf16Text.h"
#endif

namespace {

constexpr size_t KeepMaskBytes = size_t{SHAPE_GRID_SIZE} * SHAPE_GRID_SIZE;

// An open file, closed when done.
struct OpenFile {
  // "-" is standard input, read through a descriptor of its own.
#ifdef _WIN32
  OpenFile(const std::string& path, const std::string&)
      : Fd(path == "-" ? (_setmode(0, _O_BINARY), _dup(0))
                       : _wopen(reinterpret_cast<const wchar_t*>(Utf8ToUtf16(path).c_str()), _O_RDONLY | _O_BINARY)) {}
#else
  // Every link on the way held to the rule of PathWalk.h.
  OpenFile(const std::string& path, const std::string& what)
      : Fd(path == "-" ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : OpenWalked(path, what, 0)) {}
#endif
  ~OpenFile() {
    if (Fd >= 0) close(Fd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Fd;
};

[[noreturn]] void Fail(const std::string& what, const std::string& reason) { throw Failure{what + ": " + reason}; }

// Opens path for reading; fails naming what when that cannot be done.
struct stat OpenForReading(const OpenFile& file, const std::string& what) {
  struct stat st {};
  if (file.Fd < 0) Fail(what, std::string("cannot be read: ") + std::strerror(errno));
  if (fstat(file.Fd, &st) != 0) Fail(what, std::string("cannot be read: ") + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) Fail(what, "is a directory");
  return st;
}

// Reads the file to its end, or past limit bytes (then stops), handing
// each piece to take.
template <typename Take>
size_t ReadAll(int fd, size_t limit, const std::string& what, Take take) {
  std::string piece(65536, '\0');
  size_t got = 0;
  while (got <= limit) {
    const auto n = read(fd, piece.data(), static_cast<unsigned>(piece.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(what, std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
    take(std::string_view(piece.data(), static_cast<size_t>(n)));
  }
  return got;
}

// Up to limit + 1 bytes of the file, so that a caller sees when there are more.
std::string ReadUpTo(int fd, size_t limit, const std::string& what) {
  std::string bytes;
  ReadAll(fd, limit, what, [&](std::string_view piece) {
    bytes.append(piece.substr(0, limit + 1 - std::min(limit + 1, bytes.size())));
  });
  return bytes;
}

}  // namespace

SettingsInput::SettingsInput(const std::string& path) : Given(path) {
  const std::string what = path == "-" ? "settings file - (standard input)" : "settings file " + path;
  const OpenFile file(path, what);
  const struct stat st = OpenForReading(file, what);
  // The one read of the file: a regular file is checked as it streams past,
  // anything else is kept for the module's copy too.
  if (S_ISREG(st.st_mode) && path != "-") {
    SettingsCheck check;
    ReadAll(file.Fd, SIZE_MAX - 1, what, [&](std::string_view piece) { check.Feed(piece); });
    Found = check.Finish();
    if (ModuleOpens(file.Fd, st)) return;
    // No descriptor the module can open (no /proc): it reads a copy rather
    // than the name again.
    if (lseek(file.Fd, 0, SEEK_SET) != 0) Fail(what, std::string("cannot be read again: ") + std::strerror(errno));
  }
  const std::string bytes = ReadUpTo(file.Fd, MaxSettingsBytes, what);
  if (bytes.size() > MaxSettingsBytes)
    Fail(what, "longer than " + std::to_string(MaxSettingsBytes >> 20) +
                   " MiB (settings the module cannot open where they are are read up to that size)");
  SettingsCheck check;
  check.Feed(bytes);
  Found = check.Finish();
  // A private copy for the module to open.
  Copy = PrivateTemporaryFile(bytes, what);
}

bool SettingsInput::ModuleOpens(int fd, const struct stat& file) {
#ifdef _WIN32
  (void)fd, (void)file;
  return true;
#else
  // The file the host opened and checked, through its descriptor, where
  // that opens the same file. Never the name again: whatever it names by
  // the time the module opens it need not be the file checked.
  Held = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (Held < 0) return false;
  const std::string own = "/proc/self/fd/" + std::to_string(Held);
  const int again = open(own.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  const bool same = again >= 0 && fstat(again, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
  if (again >= 0) close(again);
  if (same) Descriptor = own;
  return same;
#endif
}

SettingsInput::~SettingsInput() {
#ifndef _WIN32
  if (Held >= 0) close(Held);
#endif
  if (Copy.empty()) return;
#ifdef _WIN32
  _wunlink(reinterpret_cast<const wchar_t*>(Utf8ToUtf16(Copy).c_str()));
#else
  unlink(Copy.c_str());
#endif
  ForgetTemporaryFile(Copy);
}

std::vector<uint8_t> ReadKeepMask(const std::string& path) {
  const std::string what = "keep mask " + path;
  const OpenFile file(path, what);
  OpenForReading(file, what);
  const std::string bytes = ReadUpTo(file.Fd, KeepMaskBytes, what);
  if (bytes.size() != KeepMaskBytes)
    Fail(what, "must be " + std::to_string(KeepMaskBytes) + " bytes (257 by 257), not " +
                   (bytes.size() > KeepMaskBytes ? "more" : std::to_string(bytes.size())));
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
