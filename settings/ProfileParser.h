// Parses a profile (INI) file the way the Windows profile API reads the
// host's settings files, and reports every section header and key line to a
// visitor, in file order. Parsing is separate from file input: the bytes are
// fed in pieces of any size, and the parser holds a bounded amount of memory
// whatever the file (some tens of kilobytes at most: one piece of bytes and
// its decoded units, and for a line that runs over a piece's end the start
// of its key, value and section name), so a file of any length, with lines
// of any length, can be read as a stream and left as soon as the visitor has
// what it needs. A line that lies inside one piece, as every line of an
// ordinary settings file does, is read in place, without a copy.
//
// The rules:
// - Encoding: UTF-16LE with BOM FF FE, UTF-16BE with BOM FE FF (a lone last
//   byte is a unit of its own), UTF-8 with or without BOM EF BB BF; bytes
//   that do not decode read as U+FFFD.
// - Lines end at LF or CR; blanks (space, tab, vertical tab, form feed,
//   Ctrl-Z) around section names, keys and values are dropped; empty lines
//   are skipped.
// - A line starting with ";" is a comment; "#" is not special and text after
//   a value belongs to it.
// - A line starting with "[" that has a "]" is a section header whose name
//   runs to the last "]". Any other line is a key line: the key runs to the
//   first "=" and the value follows it; a line without "=" is a key without
//   a value.
// - Section names and keys end at a NUL.
// - A NUL ends a value; a value wrapped in a matching pair of double or
//   single quotes loses the pair; a value is cut to MaxValueUnits UTF-16
//   units (the closing quote of a quoted value is dropped after the cut, so
//   text that just overflows the limit with its closing quote loses a
//   further unit instead).
// What a lookup makes of these entries (names match ignoring ASCII case,
// only the first section of a name counts, the first line with the key
// wins) is the visitor's business: see ProfileReader.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One entry line of the file.
struct ProfileEntry {
  bool IsSection = false;  // a section header; otherwise a key line
  // The section's name or the key, blanks dropped and cut at a NUL. A name
  // longer than ProfileParser::MaxNameUnits is reported with its first
  // MaxNameUnits units and NameCut set.
  std::u16string_view Name;
  bool NameCut = false;
  // A key line's value as a lookup returns it (at most MaxValueUnits units);
  // empty for a header.
  std::u16string_view Value;
  // The number of the section the line belongs to: headers count from 1 in
  // file order, and key lines before the first header have 0. SectionName is
  // that header's name (empty for 0), cut like Name.
  size_t SectionNumber = 0;
  std::u16string_view SectionName;
};

class ProfileVisitor {
 public:
  // Called for each entry line in file order. The views are valid only
  // during the call. Returning false stops the parser: nothing further is
  // reported.
  virtual bool Entry(const ProfileEntry& entry) = 0;

 protected:
  ~ProfileVisitor() = default;
};

// Section and key names match ignoring ASCII case, and only ASCII case.
inline char16_t FoldProfileName(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

inline bool SameProfileName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k] != b[k] && FoldProfileName(a[k]) != FoldProfileName(b[k])) return false;
  return true;
}

class ProfileParser {
 public:
  static constexpr size_t MaxValueUnits = 2047;
  static constexpr size_t MaxNameUnits = 2047;

  explicit ProfileParser(ProfileVisitor& visitor);
  ProfileParser(const ProfileParser&) = delete;
  ProfileParser& operator=(const ProfileParser&) = delete;

  // Feeds the next bytes of the file, which may end anywhere (inside a
  // character or a line). Returns false once the visitor has stopped the
  // parser; further bytes are then ignored.
  bool Feed(std::string_view bytes);
  // The end of the file: reports a last line that has no line end. Call it
  // once, after the last Feed.
  void Finish();
  bool Stopped() const { return Stop; }

 private:
  // Bytes decoded at a time: bounds the decoded units held at once.
  static constexpr size_t PieceBytes = 4096;
  // Bytes carried from one piece to the next: at most three (a byte-order
  // mark's start, a cut UTF-8 character, or one byte of a UTF-16 unit).
  static constexpr size_t MaxPendingBytes = 3;

  static constexpr size_t npos = std::u16string_view::npos;

  // One part of a line (a key, a value, a header's name) as its entry is
  // made from it, whichever way the line was read: its first units with the
  // leading blanks dropped (at least as many as an entry keeps, or all),
  // where its first NUL is, just after its last non-blank unit, and the unit
  // just before its end. A header's name runs to the last "]", unless a NUL
  // ends it first.
  struct Part {
    std::u16string_view Kept;
    size_t NulAt = npos;
    size_t NonBlankEnd = 0;
    char16_t Back = 0;
    size_t End() const { return NulAt != npos ? NulAt : NonBlankEnd; }
  };
  // A line that reports an entry, summed up: a header's name, or a key and
  // whether an "=" and a value follow it.
  struct LineSummary {
    bool IsSection = false;
    Part Name;
    bool HasEquals = false;
    Part Value;
  };

  // A part of a line as its units arrive one by one, for a line that runs
  // over the end of a piece: the first Cap units are kept, the rest only
  // counted.
  struct Field {
    void Reset(size_t cap, bool skipLeadingBlanks);
    void Add(char16_t c);
    // The part up to the first NUL, or else up to the last non-blank.
    Part Summary() const { return Summary(npos, NonBlankEnd); }
    // A header's name: the part before the last "]".
    Part HeaderName() const { return Summary(CloseAt, NonBlankEndBeforeClose); }
    Part Summary(size_t nulBefore, size_t nonBlankEnd) const;
    std::u16string Kept;
    size_t Cap = 0;
    bool Leading = false;        // still dropping leading blanks
    size_t Length = 0;           // units after the leading blanks
    size_t NonBlankEnd = 0;      // Length just after the last non-blank unit
    size_t NulAt = npos;         // position of the first NUL
    char16_t LastUnit = 0;       // before the first NUL: the last unit,
    char16_t LastNonBlank = 0;   // and the last non-blank unit
    size_t CloseAt = npos;       // position of the last "]"
    size_t NonBlankEndBeforeClose = 0;
  };
  enum class LineState { Start, Comment, Content };

  void DecodeAndParse(std::string_view bytes, bool last);
  void ParseUnits(const char16_t* units, size_t n);
  // A whole line, without its line end, when it lies inside one piece, read
  // from the piece itself. equals is the position of its first "=" (npos
  // for none), and hasNul whether it holds a NUL.
  void Line(std::u16string_view line, size_t equals, bool hasNul);
  // A line that runs over a piece's end, unit by unit, and its end.
  void Unit(char16_t c);
  void EndLine();
  // Both ways of reading a line end here: the entry made from its summary.
  void Report(const LineSummary& line);

  ProfileVisitor& Visitor;
  bool Stop = false;
  enum class Encoding { Unknown, Utf8, Utf16Le, Utf16Be } Coding = Encoding::Unknown;
  std::string Pending;    // bytes not yet decoded: a BOM's worth, or a cut character
  char Joined[MaxPendingBytes + PieceBytes];       // Pending and the next piece
  char16_t Units[MaxPendingBytes + PieceBytes];    // the decoded units of one piece
  LineState State = LineState::Start;
  bool Bracket = false;   // the line starts with "["
  bool HasEquals = false;
  Field Key, Value, Header;
  size_t SectionNumber = 0;
  std::u16string SectionName;
};

// Parses a whole file held in memory.
void ParseProfile(std::string_view bytes, ProfileVisitor& visitor);
