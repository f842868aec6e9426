// Windows: the transaction's steps (OutputFile.cpp) with handles. Each
// output goes to a new temporary file beside it (CREATE_NEW, a name from the
// system's random generator); each existing target is replaced by
// ReplaceFileW, which keeps the old file under a second name (and keeps its
// attributes and security), and each new one is moved into place. A device
// is written through the handle that was checked, opened without following
// a reparse point. "-" is standard output, in binary mode.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <utility>

#include "host/common/Failure.h"
#include "host/common/SystemError.h"
#include "host/files/OutputFile.h"
#include "host/files/RandomName.h"
#include "host/files/TemporaryFiles.h"

namespace {

namespace fs = std::filesystem;

fs::path FromUtf8(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw Failure("output " + path + ": " + reason);
}

[[noreturn]] void FailLast(const std::string& path, const std::string& what) {
  Fail(path, what + ": " + LastErrorText());
}

// An open handle, closed when done.
struct Handle {
  explicit Handle(HANDLE h) : H(h) {}
  ~Handle() {
    if (H != INVALID_HANDLE_VALUE) CloseHandle(H);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE H;
};

// What stands at path: whether it exists, is a folder, is a file on disk
// (not a device), and which file it is.
struct Standing {
  bool Exists = false, Folder = false, Disk = false;
  OutputFiles::Identity File;
};

// What the handle h is.
Standing LookAt(HANDLE h) {
  Standing s;
  s.Exists = true;
  s.Disk = GetFileType(h) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(h, &info)) {
    s.Folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    s.File = {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, true,
              (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 | info.ftLastWriteTime.dwLowDateTime) ^
                  (uint64_t{info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY} << 48)};
  }
  return s;
}

// Opens what stands at path itself, a reparse point (a link) included,
// with access (0 to look only).
HANDLE OpenAsItStands(const fs::path& path, DWORD access) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

Standing Look(const fs::path& path) {
  Standing s;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return s;
  const Handle h(OpenAsItStands(path, 0));
  if (h.H == INVALID_HANDLE_VALUE) {
    s.Exists = true;
    s.Folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return s;
  }
  return LookAt(h.H);
}

bool WriteAll(HANDLE h, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    DWORD done = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1u << 30));
    if (!WriteFile(h, bytes.data() + at, chunk, &done, nullptr) || done == 0) return false;
    at += done;
  }
  return true;
}

// Where a target goes, as Windows compares names: without regard to case.
std::string PlaceOf(const fs::path& target) {
  std::wstring name = target.wstring();
  CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
  return Utf8(fs::path(name));
}

fs::path TemporaryName(const fs::path& folder) { return folder / (".velorn-" + RandomName(6)); }

}  // namespace

struct OutputFiles::Pending::System {
  HANDLE Device = INVALID_HANDLE_VALUE;  // a device written in place, as checked
  ~System() {
    if (Device != INVALID_HANDLE_VALUE) CloseHandle(Device);
  }
};

OutputFiles::Pending::Pending() = default;

OutputFiles::Pending::~Pending() {
  if (!Temporary.empty()) {
    DeleteFileW(FromUtf8(Temporary).c_str());
    ForgetTemporaryFile(Temporary);
  }
  if (!Backup.empty()) DeleteFileW(FromUtf8(Backup).c_str());
}

void OutputFiles::Keep(const std::string& path, const std::string& what) {
  if (path == "-") return;
  const Standing s = Look(FromUtf8(path));
  if (s.Exists && s.Disk && !s.Folder) Inputs.push_back({path, what, s.File});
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
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(fs::absolute(FromUtf8(path), ec), ec);
  if (ec) Fail(path, "cannot be written: " + ec.message());
  if (!target.has_filename()) Fail(path, "names a folder, not a file");
  item->Target = Utf8(target);
  item->Place = PlaceOf(target);
  const Standing s = Look(target);
  if (s.Folder) Fail(path, "is a directory");
  item->Exists = s.Exists;
  item->File = s.File;
  CheckDistinct(*item);
  if (s.Exists && !s.Disk) {
    // Devices (NUL, a console) are written, never replaced, through the
    // handle that is checked to be the one looked at.
    item->Os->Device = OpenAsItStands(target, GENERIC_WRITE);
    if (item->Os->Device == INVALID_HANDLE_VALUE) FailLast(path, "cannot be written");
    if (!(LookAt(item->Os->Device).File == s.File)) Fail(path, "changed while it was checked");
    item->InPlace = true;
    item->Bytes = std::move(bytes);
    Items.push_back(std::move(item));
    return;
  }
  if (s.Exists) {
    // Only a user who could write the file may replace it.
    const Handle probe(OpenAsItStands(target, GENERIC_WRITE));
    if (probe.H == INVALID_HANDLE_VALUE) FailLast(path, "cannot be replaced");
  }

  const fs::path folder = target.parent_path();
  HANDLE h = INVALID_HANDLE_VALUE;
  {
    const SignalBlock block;  // no Ctrl-C between creating and registering
    for (int attempt = 0; h == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
      const fs::path temporary = TemporaryName(folder);
      h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) item->Temporary = Utf8(temporary);
      else if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (h == INVALID_HANDLE_VALUE)
      FailLast(path, "cannot be written: the new file is made beside it, in " + Utf8(folder) +
                         ", and moved into place, so that folder must be writable");
    RegisterTemporaryFile(item->Temporary);
  }
  const Handle file(h);
  const bool written = WriteAll(file.H, bytes) && FlushFileBuffers(file.H);
  const DWORD error = written ? 0 : GetLastError();
  Items.push_back(std::move(item));
  if (!written) Fail(path, "cannot be written: " + WindowsErrorText(error));
}

namespace output_platform {

void WriteStandardOutput(const std::string& bytes) {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
  if (!written) Fail("-", "standard output cannot be written");
}

void WriteInPlace(OutputFiles::Pending& item) {
  const Handle h(std::exchange(item.Os->Device, INVALID_HANDLE_VALUE));
  if (!WriteAll(h.H, item.Bytes)) FailLast(item.Path, "cannot be written");
}

bool StillAsChecked(const OutputFiles::Pending& item) {
  const Standing now = Look(FromUtf8(item.Target));
  return item.Exists ? now.File == item.File && now.File.Version == item.File.Version : !now.Exists;
}

std::string PutInPlace(OutputFiles::Pending& item) {
  const fs::path target = FromUtf8(item.Target), temporary = FromUtf8(item.Temporary);
  if (item.Exists) {
    // The old file stays, under the backup's name, until all are in place.
    const fs::path backup = TemporaryName(target.parent_path());
    if (!ReplaceFileW(target.c_str(), temporary.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                      nullptr)) {
      const std::string failure = "cannot be replaced: " + LastErrorText();
      // Where the replacement went half way, the old file is the backup:
      // moved back, or named where it is.
      if (GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES &&
          !MoveFileExW(backup.c_str(), target.c_str(), 0))
        item.Backup = Utf8(backup);
      return failure;
    }
    item.Backup = Utf8(backup);
  } else if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS
               ? "was made by another program while the outputs were written"
               : "cannot be put in place: " + LastErrorText();
  }
  ForgetTemporaryFile(item.Temporary);
  item.Temporary.clear();
  return "";
}

bool PutBack(OutputFiles::Pending& item) {
  const fs::path target = FromUtf8(item.Target);
  if (item.Backup.empty()) return DeleteFileW(target.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
  return MoveFileExW(FromUtf8(item.Backup).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace output_platform
