// Reads the values of keys in one section of a profile (INI) file, the way
// the host's settings file is read on every platform. A missing or
// unreadable file, section or key reads as empty text; nothing fails.
// - Section and key names match ignoring ASCII case, up to a NUL in either;
//   a name longer than ProfileParser::MaxNameUnits matches nothing.
// - Only the first section of a name is searched.
// - The first line with a key gives its value.
//
// On Windows the profile API itself answers, except for a path it cannot
// take (MAX_PATH units and longer once made full, with or without the
// "\\?\" prefix): such a file is searched like any file elsewhere, with the
// rules of ProfileParser, which are the ones the Windows API applies to the
// host's files (a file without byte-order mark is read as UTF-8 there, and
// in the ANSI code page by the API, which changes only text that no setting
// converts). A search reads the file once for as many keys as one search
// takes (ProfileSearch.cpp), as a stream, in memory bounded by a constant
// whatever the file, and stops where the section ends or once every key is
// found.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

class ProfileKeyVisitor {
 public:
  // The value of the key at index in the keys read, once for each key; the
  // text is valid only during the call.
  virtual void Value(size_t index, std::u16string_view text) = 0;

 protected:
  ~ProfileKeyVisitor() = default;
};

void ReadProfileKeys(std::u16string_view path, std::u16string_view section, std::span<const std::u16string_view> keys,
                     ProfileKeyVisitor& visitor);

// The search the Windows API's files and every file elsewhere get.
void SearchProfileFile(std::u16string_view path, std::u16string_view section,
                       std::span<const std::u16string_view> keys, ProfileKeyVisitor& visitor);
