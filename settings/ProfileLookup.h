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

#include <cstdint>
#include <string>
#include <string_view>

class ProfileLookup {
 public:
  explicit ProfileLookup(std::u16string_view path) : Path(path) {}

  // The value of key in section; valid until the next call.
  std::u16string_view ReadText(std::u16string_view section, std::u16string_view key);

  // What a section may keep: keys, and UTF-16 units of keys and values.
  static constexpr size_t MaxKeptKeys = 64;
  static constexpr size_t MaxKeptUnits = 64 * 1024;

  // The keys of one section and their values, one after the other in one
  // buffer, each key once (with the value of its first line).
  class KeptKeys {
   public:
    void Clear() { Count = 0, Next = 0, Signatures = 0, Units.clear(); }
    // Keeps key and its value; false, keeping nothing, when the limits do
    // not leave room for them.
    bool Add(std::u16string_view key, std::u16string_view value);
    // The value of key, if it is kept. A search starts after the key found
    // last, so that lookups in the file's order find theirs at once.
    bool Find(std::u16string_view key, std::u16string_view& value);

   private:
    struct Place {
      size_t At, KeySize, ValueSize;
    };
    // One bit for each key's length and first letter: a key whose bit is
    // clear is not kept, and needs no search.
    static uint64_t Signature(std::u16string_view key);
    Place Places[MaxKeptKeys];
    size_t Count = 0;
    size_t Next = 0;
    uint64_t Signatures = 0;
    std::u16string Units;
  };

 private:
  std::u16string Path;
  bool Kept = false;      // a read has kept the keys of Section
  bool Complete = false;  // ... all of them
  std::u16string Section;
  KeptKeys Keys;
  std::u16string Answer;
};
