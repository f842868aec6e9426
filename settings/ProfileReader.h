// Reads text values from a profile (INI) file, the way the host's settings
// file is read on every platform: open stores the path and touches nothing,
// ReadText looks up one key, and destruction closes the reader. A missing or
// unreadable file, section or key reads as empty text; nothing fails.
//
// On Windows the profile API itself answers. Elsewhere the file is read,
// decoded and split into headers and keys on the first lookup, and each
// lookup then searches those (the host writes the file before it calls the
// module, never during an execution), following
// the rules the Windows API applies to the host's files:
// - Encoding: UTF-16LE with BOM FF FE, UTF-16BE with BOM FE FF (a lone last
//   byte is a unit of its own), UTF-8 with or without BOM EF BB BF; bytes
//   that do not decode read as U+FFFD.
// - Lines end at LF or CR; blanks (space, tab, vertical tab, form feed,
//   Ctrl-Z) around section names, keys and values are dropped; empty lines
//   are skipped.
// - A line starting with ";" is a comment; "#" is not special and text after
//   a value belongs to it.
// - A line starting with "[" that has a "]" is a section header whose name
//   runs to the last "]"; only the first section of a name is searched.
// - Section and key names match ignoring ASCII case, and end at a NUL. A
//   line without "=" is a key without a value; the first line with the key
//   wins.
// - A NUL ends a value; a value wrapped in a matching pair of double or
//   single quotes loses the pair; a value is cut to 2047 UTF-16 units.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class ProfileReader {
 public:
  explicit ProfileReader(std::u16string_view path);
  ~ProfileReader();
  ProfileReader(const ProfileReader&) = delete;
  ProfileReader& operator=(const ProfileReader&) = delete;

  // The value of key in section; valid until the next call or close.
  std::u16string_view ReadText(std::u16string_view section, std::u16string_view key);

  static constexpr size_t MaxValueUnits = 2047;

 private:
  std::u16string Path;
#ifdef _WIN32
  char16_t Value[MaxValueUnits + 1];
#else
  // A line of the file that is a section header or a key, trimmed.
  struct Entry {
    bool Header;
    std::u16string_view Name;   // section name or key
    std::u16string_view Value;  // a key's value as written
  };
  void Load();
  bool Loaded = false;
  std::u16string Text;         // the whole file, decoded
  std::vector<Entry> Entries;  // views into Text
#endif
};
