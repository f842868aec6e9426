#include "settings/ProfileParser.h"

#include <algorithm>
#include <cassert>

#include "settings/Utf16.h"

namespace {

// The platform's blanks: space, tab, vertical tab, form feed, and the old
// end-of-file mark Ctrl-Z.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\x1A'; }

bool IsContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

std::u16string_view WithoutLeadingBlanks(std::u16string_view s) {
  size_t k = 0;
  while (k < s.size() && IsBlank(s[k])) ++k;
  return s.substr(k);
}

// Just after the last non-blank unit (a NUL is not blank), or 0.
size_t NonBlankEnd(std::u16string_view s) {
  size_t end = s.size();
  while (end > 0 && IsBlank(s[end - 1])) --end;
  return end;
}

// The value as a lookup returns it: stripped of one matching pair of quotes
// and cut to the limit. size is the part's end, back the unit just before
// it, and kept its first units (MaxValueUnits + 1 of them at least, or all
// up to size).
std::u16string_view FinishedValue(std::u16string_view kept, size_t size, char16_t back) {
  constexpr size_t limit = ProfileParser::MaxValueUnits;
  if (size == 0) return {};
  const char16_t front = kept[0];
  if (size >= 2 && (front == u'"' || front == u'\'') && back == front) {
    const size_t afterQuote = size - 1;
    if (afterQuote > limit + 1) return kept.substr(1, limit);
    return kept.substr(1, std::min(afterQuote, limit) - 1);
  }
  return kept.substr(0, std::min(size, limit));
}

// How many bytes at the end of a UTF-8 piece to keep for the next one: a
// character that may be cut short. A byte that is not a continuation always
// starts a character, and no character is longer than four bytes, so only
// a lead byte among the last three can start one that is cut.
size_t Utf8Carry(std::string_view bytes) {
  const size_t n = bytes.size();
  for (size_t back = 1; back <= std::min<size_t>(3, n); ++back) {
    const auto b = static_cast<unsigned char>(bytes[n - back]);
    if (!IsContinuation(b)) return b >= 0xC0 ? back : 0;
  }
  return 0;
}

}  // namespace

void ProfileParser::Field::Reset(size_t cap, bool skipLeadingBlanks) {
  Kept.clear();
  Cap = cap;
  Leading = skipLeadingBlanks;
  Length = 0;
  NonBlankEnd = 0;
  NulAt = npos;
  LastUnit = 0;
  LastNonBlank = 0;
  CloseAt = npos;
  NonBlankEndBeforeClose = 0;
}

void ProfileParser::Field::Add(char16_t c) {
  if (Leading) {
    if (IsBlank(c)) return;
    Leading = false;
  }
  if (c == u']') {
    CloseAt = Length;
    NonBlankEndBeforeClose = NonBlankEnd;
  }
  if (NulAt == npos) {
    if (c == u'\0') {
      NulAt = Length;
    } else {
      LastUnit = c;
      if (!IsBlank(c)) LastNonBlank = c;
      if (Length < Cap) Kept.push_back(c);
    }
  }
  ++Length;
  if (!IsBlank(c)) NonBlankEnd = Length;
}

ProfileParser::Part ProfileParser::Field::Summary(size_t nulBefore, size_t nonBlankEnd) const {
  Part p;
  p.Kept = Kept;
  if (NulAt < nulBefore) p.NulAt = NulAt;
  p.NonBlankEnd = nonBlankEnd;
  // Before the first NUL the last unit is kept as it comes, and the last
  // non-blank one.
  p.Back = p.NulAt != npos ? LastUnit : LastNonBlank;
  return p;
}

ProfileParser::ProfileParser(ProfileVisitor& visitor) : Visitor(visitor) {}

bool ProfileParser::Feed(std::string_view bytes) {
  while (!bytes.empty() && !Stop) {
    const size_t take = std::min(bytes.size(), PieceBytes);
    DecodeAndParse(bytes.substr(0, take), false);
    bytes.remove_prefix(take);
  }
  return !Stop;
}

void ProfileParser::Finish() {
  if (!Stop) DecodeAndParse({}, true);
  if (!Stop) EndLine();
  State = LineState::Start;
}

void ProfileParser::DecodeAndParse(std::string_view bytes, bool last) {
  assert(bytes.size() <= PieceBytes && Pending.size() <= MaxPendingBytes);
  // Bytes left over from the previous piece come first.
  std::string_view in = bytes;
  if (!Pending.empty()) {
    Pending.copy(Joined, Pending.size());
    bytes.copy(Joined + Pending.size(), bytes.size());
    in = std::string_view(Joined, Pending.size() + bytes.size());
    Pending.clear();
  }
  if (Coding == Encoding::Unknown) {
    // The byte-order mark decides; three bytes are enough to tell.
    if (in.size() < 3 && !last) {
      Pending.assign(in);
      return;
    }
    if (in.size() >= 2 && in[0] == '\xFF' && in[1] == '\xFE') {
      Coding = Encoding::Utf16Le, in.remove_prefix(2);
    } else if (in.size() >= 2 && in[0] == '\xFE' && in[1] == '\xFF') {
      Coding = Encoding::Utf16Be, in.remove_prefix(2);
    } else {
      Coding = Encoding::Utf8;
      if (in.size() >= 3 && in.substr(0, 3) == "\xEF\xBB\xBF") in.remove_prefix(3);
    }
  }
  // Units has room: no byte decodes to more than one unit.
  size_t n = 0;
  if (Coding == Encoding::Utf8) {
    const size_t carry = last ? 0 : Utf8Carry(in);
    n = DecodeUtf8AsUtf16(in.substr(0, in.size() - carry), Units);
    Pending.assign(in.substr(in.size() - carry));
  } else {
    const bool bigEndian = Coding == Encoding::Utf16Be;
    size_t k = 0;
    for (; k + 1 < in.size(); k += 2) {
      const auto b0 = static_cast<unsigned char>(in[k]);
      const auto b1 = static_cast<unsigned char>(in[k + 1]);
      Units[n++] = static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    }
    if (k < in.size()) {
      // A lone last byte of the file still counts, as a unit of its own value.
      if (last) {
        Units[n++] = static_cast<unsigned char>(in[k]);
      } else {
        Pending.assign(in.substr(k));
      }
    }
  }
  ParseUnits(Units, n);
}

void ProfileParser::ParseUnits(const char16_t* units, size_t n) {
  const char16_t* const end = units + n;
  const char16_t* p = units;
  while (p != end && !Stop) {
    if (State != LineState::Start) {
      // The rest of a line that began in an earlier piece.
      Unit(*p++);
      continue;
    }
    // One pass finds the line's end, its first "=" and whether it has a NUL;
    // every unit that matters here is at most "=".
    const char16_t* lineEnd = p;
    const char16_t* equals = nullptr;
    bool nul = false;
    for (; lineEnd != end; ++lineEnd) {
      const char16_t c = *lineEnd;
      if (c > u'=') continue;
      if (c == u'\n' || c == u'\r') break;
      if (c == u'=' && equals == nullptr) equals = lineEnd;
      nul = nul || c == u'\0';
    }
    if (lineEnd == end) break;
    // An empty line, such as the one a CRLF's LF ends, reports nothing.
    if (lineEnd != p)
      Line(std::u16string_view(p, static_cast<size_t>(lineEnd - p)),
           equals != nullptr ? static_cast<size_t>(equals - p) : npos, nul);
    p = lineEnd + 1;
  }
  // A line that runs over the piece's end is taken unit by unit.
  for (; p != end && !Stop; ++p) Unit(*p);
}

void ProfileParser::Line(std::u16string_view line, size_t equals, bool hasNul) {
  const size_t start = line.size() - WithoutLeadingBlanks(line).size();
  line.remove_prefix(start);
  if (line.empty() || line[0] == u';') return;
  // Without a NUL no search for one.
  auto part = [hasNul](std::u16string_view s, size_t nulBefore) {
    Part p;
    p.Kept = s;
    const size_t nul = hasNul ? s.find(u'\0') : npos;
    if (nul < nulBefore) p.NulAt = nul;
    p.NonBlankEnd = NonBlankEnd(s.substr(0, nulBefore));
    const size_t end = p.End();
    if (end != 0) p.Back = s[end - 1];
    return p;
  };
  LineSummary summary;
  if (line[0] == u'[') {
    const std::u16string_view text = WithoutLeadingBlanks(line.substr(1));
    const size_t close = text.rfind(u']');
    if (close != npos) {
      summary.IsSection = true;
      summary.Name = part(text, close);
      Report(summary);
      return;
    }
  }
  // Blanks are not "=": the leading ones dropped come before it.
  if (equals != npos) equals -= start;
  summary.Name = part(line.substr(0, equals), npos);
  if (equals != npos) {
    summary.HasEquals = true;
    summary.Value = part(WithoutLeadingBlanks(line.substr(equals + 1)), npos);
  }
  Report(summary);
}

void ProfileParser::Unit(char16_t c) {
  if (c == u'\n' || c == u'\r') {
    EndLine();
    State = LineState::Start;
    return;
  }
  switch (State) {
    case LineState::Start:
      if (IsBlank(c)) return;
      if (c == u';') {
        State = LineState::Comment;
        return;
      }
      State = LineState::Content;
      Bracket = c == u'[';
      HasEquals = c == u'=';
      Key.Reset(MaxNameUnits, false);
      Value.Reset(MaxValueUnits + 1, true);
      if (Bracket) Header.Reset(MaxNameUnits, true);
      if (!HasEquals) Key.Add(c);
      return;
    case LineState::Comment:
      return;
    case LineState::Content:
      if (Bracket) Header.Add(c);
      if (HasEquals) {
        Value.Add(c);
      } else if (c == u'=') {
        HasEquals = true;
      } else {
        Key.Add(c);
      }
      return;
  }
}

void ProfileParser::EndLine() {
  if (State != LineState::Content) return;
  LineSummary summary;
  if (Bracket && Header.CloseAt != npos) {
    summary.IsSection = true;
    summary.Name = Header.HeaderName();
  } else {
    summary.Name = Key.Summary();
    summary.HasEquals = HasEquals;
    summary.Value = Value.Summary();
  }
  Report(summary);
}

void ProfileParser::Report(const LineSummary& line) {
  ProfileEntry entry;
  entry.IsSection = line.IsSection;
  const size_t nameEnd = line.Name.End();
  entry.Name = line.Name.Kept.substr(0, std::min(nameEnd, MaxNameUnits));
  entry.NameCut = nameEnd > MaxNameUnits;
  if (line.HasEquals) entry.Value = FinishedValue(line.Value.Kept, line.Value.End(), line.Value.Back);
  if (entry.IsSection) {
    ++SectionNumber;
    SectionName.assign(entry.Name);
  }
  entry.SectionNumber = SectionNumber;
  entry.SectionName = SectionName;
  if (!Visitor.Entry(entry)) Stop = true;
}

void ParseProfile(std::string_view bytes, ProfileVisitor& visitor) {
  ProfileParser parser(visitor);
  parser.Feed(bytes);
  parser.Finish();
}
