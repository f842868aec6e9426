#include <windows.h>

#include "settings/ProfileReader.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t));

namespace {

const wchar_t* Wide(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }

// The profile API takes a path of fewer than MAX_PATH units once made full
// ("\\?\" and all, if it has that prefix). A bare file name names a file of
// the Windows folder there, which no longer name can.
bool ProfileApiTakes(const std::u16string& path) {
  if (path.find_first_of(u"\\/") == std::u16string::npos) return true;
  // The size asked for counts the terminating NUL.
  const DWORD full = GetFullPathNameW(Wide(path.c_str()), 0, nullptr, nullptr);
  return full != 0 && full <= MAX_PATH;
}

}  // namespace

ProfileReader::ProfileReader(std::u16string_view path)
    : Lookup(path), Path(path), ProfileApi(ProfileApiTakes(Path)) {}

ProfileReader::~ProfileReader() {
  // Flushes the profile cache for the file; writes nothing.
  if (ProfileApi) WritePrivateProfileStringW(nullptr, nullptr, nullptr, Wide(Path.c_str()));
}

std::u16string_view ProfileReader::ReadText(std::u16string_view section, std::u16string_view key) {
  if (!ProfileApi) return Lookup.ReadText(section, key);
  const std::u16string sectionZ(section);
  const std::u16string keyZ(key);
  const DWORD n = GetPrivateProfileStringW(Wide(sectionZ.c_str()), Wide(keyZ.c_str()), L"",
                                           reinterpret_cast<wchar_t*>(Value), MaxValueUnits + 1,
                                           Wide(Path.c_str()));
  return std::u16string_view(Value, n);
}
