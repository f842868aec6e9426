// Looks up keys in a profile file with the parser's rules, reading the file
// itself as a stream, in memory bounded by a constant whatever the file:
// - section and key names match ignoring ASCII case, up to a NUL in either;
//   a name longer than ProfileParser::MaxNameUnits matches nothing;
// - only the first section of a name is searched, and reading stops where
//   it ends;
// - the first line with the key wins;
// - a missing or unreadable file, section or key reads as empty text.
// The first lookup in a section reads the file once and keeps that
// section's keys and values, so that the next lookups in it need no further
// read (the host writes the file before it calls the module, never during an
// execution). A section with more keys than the kept ones allow is read
// again for each lookup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class ProfileLookup {
 public:
  explicit ProfileLookup(std::u16string_view path) : Path(path) {}

  // The value of key in section; valid until the next call.
  std::u16string_view ReadText(std::u16string_view section, std::u16string_view key);

  // What a section may keep: keys, and UTF-16 units of keys and values.
  static constexpr size_t MaxKeptKeys = 64;
  static constexpr size_t MaxKeptUnits = 64 * 1024;

  struct KeyValue {
    std::u16string Key;
    std::u16string Value;
  };

 private:
  std::u16string Path;
  bool Kept = false;      // a read has kept the keys of Section
  bool Complete = false;  // ... all of them
  std::u16string Section;
  std::vector<KeyValue> Keys;
  std::u16string Answer;
};
