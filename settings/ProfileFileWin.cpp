/*
 * Feeds a settings file to the parser on Windows: the path is made extended-length and opened for
 * reading with every sharing mode allowed, then read once into a 4096-byte buffer. A shorter first
 * read is the whole file; a full one continues in 64 KiB reads, but only for a disk file whose
 * first piece the parser took. Finish always follows.
 */
#include <windows.h>

#include <memory>
#include <string>

#include "settings/ProfileFile.h"

// The string's units are handed to the wide-character API by reinterpret_cast, which needs the
// same size.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

namespace {

// The path in the form that opens files of any length: "\\?\" before the
// full path ("\\?\UNC\" for a share); a path that has the prefix is used as
// it is.
std::u16string ExtendedLengthPath(std::u16string_view path) {
  if (path.substr(0, 4) == u"\\\\?\\") return std::u16string(path);
  const std::u16string given(path);
  const auto* wide = reinterpret_cast<const wchar_t*>(given.c_str());
  const DWORD needed = GetFullPathNameW(wide, 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::u16string full(needed, u'\0');
  const DWORD n = GetFullPathNameW(wide, needed, reinterpret_cast<wchar_t*>(full.data()), nullptr);
  // A second answer at least as large as needed means the buffer no longer fits the full path.
  if (n == 0 || n >= needed) return {};
  full.resize(n);
  // For example, \\srv\share\a.ini becomes \\?\UNC\srv\share\a.ini.
  if (full.substr(0, 2) == u"\\\\") return u"\\\\?\\UNC\\" + full.substr(2);
  return u"\\\\?\\" + full;
}

}  // namespace

void ParseProfileFile(std::u16string_view path, ProfileParser& parser) {
  // An empty path, or one whose full form fails, opens nothing, so the parser gets no bytes.
  const std::u16string name = path.empty() ? std::u16string() : ExtendedLengthPath(path);
  const HANDLE file = name.empty() ? INVALID_HANDLE_VALUE
                                   : CreateFileW(reinterpret_cast<const wchar_t*>(name.c_str()), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    char small[4096];
    DWORD got = 0;
    if (!ReadFile(file, small, sizeof small, &got, nullptr)) got = 0;
    if (got < sizeof small) {
      parser.Feed(std::string_view(small, got));
    } else if (GetFileType(file) == FILE_TYPE_DISK && parser.Feed(std::string_view(small, got))) {
      constexpr DWORD chunk = 64 * 1024;
      const std::unique_ptr<char[]> large(new char[chunk]);
      for (;;) {
        DWORD r = 0;
        if (!ReadFile(file, large.get(), chunk, &r, nullptr) || r == 0 ||
            !parser.Feed(std::string_view(large.get(), r)))
          break;
      }
    }
    CloseHandle(file);
  }
  parser.Finish();
}
