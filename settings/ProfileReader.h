// Reads text values from a profile (INI) file, the way the host's settings
// file is read on every platform: open stores the path and touches nothing,
// ReadText looks up one key, and destruction closes the reader. A missing or
// unreadable file, section or key reads as empty text; nothing fails.
//
// On Windows the profile API itself answers, except for a path it cannot
// take (MAX_PATH units and longer once made full, with or without the
// "\\?\" prefix): such a file is read by ProfileLookup, with the rules of
// ProfileParser, which are the ones the Windows API applies to the host's
// files (a file without byte-order mark is read as UTF-8 there, and in the
// ANSI code page by the API, which changes only text that no setting
// converts). Elsewhere ProfileLookup answers every lookup.
#pragma once

#include <string>
#include <string_view>

#include "settings/ProfileLookup.h"
#include "settings/ProfileParser.h"

class ProfileReader {
 public:
  explicit ProfileReader(std::u16string_view path);
  ~ProfileReader();
  ProfileReader(const ProfileReader&) = delete;
  ProfileReader& operator=(const ProfileReader&) = delete;

  // The value of key in section; valid until the next call or close.
  std::u16string_view ReadText(std::u16string_view section, std::u16string_view key);

  static constexpr size_t MaxValueUnits = ProfileParser::MaxValueUnits;

 private:
  ProfileLookup Lookup;
#ifdef _WIN32
  std::u16string Path;
  bool ProfileApi;  // the profile API can take the path
  char16_t Value[MaxValueUnits + 1];
#endif
};
