#include "settings/ProfileReader.h"

ProfileReader::ProfileReader(std::u16string_view path) : Lookup(path) {}

ProfileReader::~ProfileReader() = default;

std::u16string_view ProfileReader::ReadText(std::u16string_view section, std::u16string_view key) {
  return Lookup.ReadText(section, key);
}
