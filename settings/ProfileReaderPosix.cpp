/*
 * On this platform every read is the parser-based search of ProfileSearch.cpp, with no system API.
 */
#include "settings/ProfileReader.h"

void ReadProfileKeys(std::u16string_view path, std::u16string_view section, std::span<const std::u16string_view> keys,
                     ProfileKeyVisitor& visitor) {
  SearchProfileFile(path, section, keys, visitor);
}
