#include <windows.h>

#include "settings/ProfileReader.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t));

namespace {
const wchar_t* Wide(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
}  // namespace

ProfileReader::ProfileReader(std::u16string_view path) : Path(path) {}

ProfileReader::~ProfileReader() {
  // Flushes the profile cache for the file; writes nothing.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, Wide(Path.c_str()));
}

std::u16string_view ProfileReader::ReadText(std::u16string_view section, std::u16string_view key) {
  const std::u16string sectionZ(section);
  const std::u16string keyZ(key);
  const DWORD n = GetPrivateProfileStringW(Wide(sectionZ.c_str()), Wide(keyZ.c_str()), L"",
                                           reinterpret_cast<wchar_t*>(Value), MaxValueUnits + 1,
                                           Wide(Path.c_str()));
  return std::u16string_view(Value, n);
}
