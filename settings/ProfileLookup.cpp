#include "settings/ProfileLookup.h"

#include "settings/ProfileFile.h"
#include "settings/ProfileParser.h"

namespace {

// Names end at a NUL, like the platform's strings.
std::u16string_view UpToNul(std::u16string_view s) { return s.substr(0, s.find(u'\0')); }

// One read of the file: the first section named Section, its keys kept
// while they fit, and the value of the key looked up.
class Search : public ProfileVisitor {
 public:
  Search(std::u16string_view section, std::u16string_view key, ProfileLookup::KeptKeys& keys)
      : Section(section), Key(key), Keys(keys) {
    Keys.Clear();
  }

  bool Entry(const ProfileEntry& entry) override {
    if (entry.IsSection) {
      if (Inside) return false;  // only the first section of the name counts
      Inside = !entry.NameCut && SameProfileName(entry.Name, Section);
      return true;
    }
    // A cut key is longer than any name a lookup can match.
    if (!Inside || entry.NameCut) return true;
    if (!Found && SameProfileName(entry.Name, Key)) {
      Answer.assign(entry.Value);
      Found = true;
    }
    if (!Overflow) Keep(entry);
    return !(Overflow && Found);  // nothing more to learn
  }

  bool Overflow = false;
  std::u16string Answer;

 private:
  void Keep(const ProfileEntry& entry) {
    std::u16string_view kept;
    if (Keys.Find(entry.Name, kept)) return;  // the first line with the key wins
    if (!Keys.Add(entry.Name, entry.Value)) Overflow = true;
  }

  std::u16string_view Section, Key;
  bool Inside = false, Found = false;
  ProfileLookup::KeptKeys& Keys;
};

}  // namespace

bool ProfileLookup::KeptKeys::Add(std::u16string_view key, std::u16string_view value) {
  if (Count == MaxKeptKeys || Units.size() + key.size() + value.size() > MaxKeptUnits) return false;
  if (Units.capacity() < 256) Units.reserve(256);  // enough for an ordinary section at once
  Places[Count++] = {Units.size(), key.size(), value.size()};
  Signatures |= Signature(key);
  Units.append(key).append(value);
  return true;
}

uint64_t ProfileLookup::KeptKeys::Signature(std::u16string_view key) {
  const unsigned first = key.empty() ? 0 : FoldProfileName(key[0]);
  return uint64_t{1} << ((key.size() * 7 + first) % 64);
}

bool ProfileLookup::KeptKeys::Find(std::u16string_view key, std::u16string_view& value) {
  if ((Signatures & Signature(key)) == 0) return false;
  size_t k = Next;
  for (size_t n = 0; n < Count; ++n) {
    const Place& place = Places[k];
    k = k + 1 == Count ? 0 : k + 1;
    if (place.KeySize == key.size() && SameProfileName({Units.data() + place.At, place.KeySize}, key)) {
      value = {Units.data() + place.At + place.KeySize, place.ValueSize};
      Next = k;
      return true;
    }
  }
  return false;
}

std::u16string_view ProfileLookup::ReadText(std::u16string_view section, std::u16string_view key) {
  section = UpToNul(section), key = UpToNul(key);
  if (Kept && Complete && SameProfileName(section, Section)) {
    std::u16string_view value;
    return Keys.Find(key, value) ? value : std::u16string_view();
  }
  Search search(section, key, Keys);
  ProfileParser parser(search);
  ParseProfileFile(Path, parser);
  Kept = true;
  Complete = !search.Overflow;
  Section.assign(section);
  Answer = std::move(search.Answer);
  return Answer;
}
