#include <windows.h>

#include <string>

#include "settings/ProfileParser.h"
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

void ReadProfileKeys(std::u16string_view path, std::u16string_view section, std::span<const std::u16string_view> keys,
                     ProfileKeyVisitor& visitor) {
  const std::u16string file(path);
  if (!ProfileApiTakes(file)) {
    SearchProfileFile(path, section, keys, visitor);
    return;
  }
  const std::u16string sectionZ(section);
  char16_t value[ProfileParser::MaxValueUnits + 1];
  for (size_t k = 0; k < keys.size(); ++k) {
    const std::u16string keyZ(keys[k]);
    const DWORD n = GetPrivateProfileStringW(Wide(sectionZ.c_str()), Wide(keyZ.c_str()), L"",
                                             reinterpret_cast<wchar_t*>(value), ProfileParser::MaxValueUnits + 1,
                                             Wide(file.c_str()));
    visitor.Value(k, std::u16string_view(value, n));
  }
  // Flushes the profile cache for the file; writes nothing.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, Wide(file.c_str()));
}
