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
  Search(std::u16string_view section, std::u16string_view key, std::vector<ProfileLookup::KeyValue>& keys)
      : Section(section), Key(key), Keys(keys) {
    Keys.clear();
    Keys.reserve(16);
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

  std::u16string_view Section, Key;
  bool Inside = false, Found = false, Overflow = false;
  std::u16string Answer;
  std::vector<ProfileLookup::KeyValue>& Keys;

 private:
  void Keep(const ProfileEntry& entry) {
    for (const ProfileLookup::KeyValue& kept : Keys)
      if (SameProfileName(kept.Key, entry.Name)) return;  // the first line with the key wins
    if (Keys.size() == ProfileLookup::MaxKeptKeys ||
        Units + entry.Name.size() + entry.Value.size() > ProfileLookup::MaxKeptUnits) {
      Overflow = true;
      return;
    }
    Units += entry.Name.size() + entry.Value.size();
    Keys.push_back({std::u16string(entry.Name), std::u16string(entry.Value)});
  }
  size_t Units = 0;
};

}  // namespace

std::u16string_view ProfileLookup::ReadText(std::u16string_view section, std::u16string_view key) {
  section = UpToNul(section), key = UpToNul(key);
  if (Kept && Complete && SameProfileName(section, Section)) {
    for (const KeyValue& kv : Keys)
      if (SameProfileName(kv.Key, key)) return kv.Value;
    return {};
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
