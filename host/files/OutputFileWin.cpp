// Windows: the same transaction as elsewhere. Each output goes to a new
// temporary file beside it (CREATE_NEW, a name from the system's random
// generator); when all are complete, each existing target is replaced by
// ReplaceFileW, which keeps the old file under a second name (and keeps its
// attributes and security), and each new one is moved into place; on a
// failure every kept file is moved back. "-" is standard output, in binary
// mode.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>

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

Standing Look(const fs::path& path) {
  Standing s;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return s;
  s.Exists = true;
  s.Folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const Handle h(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (h.H == INVALID_HANDLE_VALUE) return s;
  s.Disk = GetFileType(h.H) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(h.H, &info))
    s.File = {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, true,
              (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 | info.ftLastWriteTime.dwLowDateTime) ^
                  (uint64_t{info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY} << 48)};
  return s;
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

fs::path TemporaryName(const fs::path& folder) { return folder / (".velorn-" + RandomName(6)); }

}  // namespace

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
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(fs::absolute(FromUtf8(path), ec), ec);
  if (ec) Fail(path, "cannot be written: " + ec.message());
  if (!target.has_filename()) Fail(path, "names a folder, not a file");
  item->Target = Utf8(target);
  const Standing s = Look(target);
  if (s.Folder) Fail(path, "is a directory");
  item->Exists = s.Exists;
  item->File = s.File;
  CheckDistinct(*item);
  if (s.Exists && !s.Disk) {
    // Devices (NUL, a console) are written, never replaced.
    item->InPlace = true;
    item->Bytes = std::move(bytes);
    Items.push_back(std::move(item));
    return;
  }
  if (s.Exists) {
    // Only a user who could write the file may replace it.
    const Handle probe(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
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

void OutputFiles::Commit() {
  // What cannot be taken back goes first, so that a failure there still
  // leaves every replaced file as it was.
  for (const auto& item : Items) {
    if (item->Stdout) {
      std::fflush(stdout);
      _setmode(_fileno(stdout), _O_BINARY);
      const bool written = std::fwrite(item->Bytes.data(), 1, item->Bytes.size(), stdout) == item->Bytes.size() &&
                           std::fflush(stdout) == 0;
      if (!written) Fail("-", "standard output cannot be written");
    } else if (item->InPlace) {
      const Handle h(CreateFileW(FromUtf8(item->Target).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (h.H == INVALID_HANDLE_VALUE) FailLast(item->Path, "cannot be written");
      if (!WriteAll(h.H, item->Bytes)) FailLast(item->Path, "cannot be written");
    }
    item->Bytes.clear();
  }

  // The replacements and their undoing are not cut short by Ctrl-C.
  const SignalBlock block;
  size_t placed = 0;
  std::string failure;
  for (; placed < Items.size(); ++placed) {
    Pending& item = *Items[placed];
    if (item.Temporary.empty()) continue;
    const fs::path target = FromUtf8(item.Target), temporary = FromUtf8(item.Temporary);
    // Each target is still what was checked: the same file, or none.
    const Standing now = Look(target);
    if (item.Exists && !(now.File == item.File && now.File.Version == item.File.Version)) {
      failure = "changed while the outputs were written";
      break;
    }
    if (item.Exists) {
      // The old file stays, under the backup's name, until all are in place.
      const fs::path backup = TemporaryName(target.parent_path());
      if (!ReplaceFileW(target.c_str(), temporary.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr)) {
        failure = "cannot be replaced: " + LastErrorText();
        // Where the replacement went half way, the old file is the backup.
        if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
            GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES)
          MoveFileExW(backup.c_str(), target.c_str(), 0);
        break;
      }
      item.Backup = Utf8(backup);
    } else if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
      failure = GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS
                    ? "was made by another program while the outputs were written"
                    : "cannot be put in place: " + LastErrorText();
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
      const fs::path target = FromUtf8(item.Target);
      if (item.Backup.empty()) {
        DeleteFileW(target.c_str());
      } else if (!MoveFileExW(FromUtf8(item.Backup).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        // Never lost: the old file stays under its second name.
        lost += "; the old " + item.Target + " is kept as " + item.Backup;
      }
      item.Backup.clear();
    }
    Fail(Items[placed]->Path, failure + (lost.empty() ? "; no file was replaced" : lost));
  }
  Items.clear();  // and with them the kept files
}
