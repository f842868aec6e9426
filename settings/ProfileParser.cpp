#include "settings/ProfileParser.h"

#include <algorithm>

#include "settings/Utf16.h"

namespace {

// Bytes decoded at a time: bounds the decoded units held at once.
constexpr size_t PieceBytes = 4096;

// The platform's blanks: space, tab, vertical tab, form feed, and the old
// end-of-file mark Ctrl-Z.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\x1A'; }

bool IsContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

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
  // Bytes left over from the previous piece come first.
  std::string joined;
  std::string_view in = bytes;
  if (!Pending.empty()) {
    joined.swap(Pending);
    joined.append(bytes);
    in = joined;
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
  Units.clear();
  Units.reserve(in.size());
  if (Coding == Encoding::Utf8) {
    const size_t carry = last ? 0 : Utf8Carry(in);
    AppendUtf8AsUtf16(in.substr(0, in.size() - carry), Units);
    Pending.assign(in.substr(in.size() - carry));
  } else {
    const bool bigEndian = Coding == Encoding::Utf16Be;
    size_t k = 0;
    for (; k + 1 < in.size(); k += 2) {
      const auto b0 = static_cast<unsigned char>(in[k]);
      const auto b1 = static_cast<unsigned char>(in[k + 1]);
      Units.push_back(static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0));
    }
    if (k < in.size()) {
      // A lone last byte of the file still counts, as a unit of its own value.
      if (last) {
        Units.push_back(static_cast<unsigned char>(in[k]));
      } else {
        Pending.assign(in.substr(k));
      }
    }
  }
  ParseUnits(Units.data(), Units.size());
}

void ProfileParser::ParseUnits(const char16_t* units, size_t n) {
  for (size_t k = 0; k < n && !Stop; ++k) Unit(units[k]);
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

// The value as a lookup returns it: cut at a NUL, then stripped of one
// matching pair of quotes and cut to the limit.
std::u16string_view ProfileParser::FinishedValue() const {
  const size_t size = Value.End();
  const std::u16string_view kept(Value.Kept);
  if (size == 0) return {};
  const char16_t front = kept[0];
  const char16_t back = Value.NulAt != Field::npos ? Value.LastUnit : Value.LastNonBlank;
  if (size >= 2 && (front == u'"' || front == u'\'') && back == front) {
    const size_t afterQuote = size - 1;
    if (afterQuote > MaxValueUnits + 1) return kept.substr(1, MaxValueUnits);
    return kept.substr(1, std::min(afterQuote, MaxValueUnits) - 1);
  }
  return kept.substr(0, std::min(size, MaxValueUnits));
}

void ProfileParser::EndLine() {
  if (State != LineState::Content) return;
  ProfileEntry entry;
  if (Bracket && Header.CloseAt != Field::npos) {
    // The name runs to the last "]", unless a NUL ends it first.
    const size_t end = Header.NulAt < Header.CloseAt ? Header.NulAt : Header.NonBlankEndBeforeClose;
    ++SectionNumber;
    SectionName.assign(Header.Kept, 0, std::min(end, MaxNameUnits));
    entry.IsSection = true;
    entry.Name = SectionName;
    entry.NameCut = end > MaxNameUnits;
  } else {
    const size_t end = Key.End();
    entry.Name = std::u16string_view(Key.Kept).substr(0, std::min(end, MaxNameUnits));
    entry.NameCut = end > MaxNameUnits;
    if (HasEquals) entry.Value = FinishedValue();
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
