#include <algorithm>
#include <array>

#include "settings/ProfileFile.h"
#include "settings/ProfileParser.h"
#include "settings/ProfileReader.h"

namespace {

// Names end at a NUL, like the platform's strings.
std::u16string_view UpToNul(std::u16string_view s) { return s.substr(0, s.find(u'\0')); }

// One read of the file for up to MaxKeys keys: the first section named
// Section, and in it the first line of each key, reported as it is read.
class KeySearch : public ProfileVisitor {
 public:
  static constexpr size_t MaxKeys = 16;

  KeySearch(std::u16string_view section, std::span<const std::u16string_view> keys, size_t firstIndex,
            ProfileKeyVisitor& visitor)
      : Section(UpToNul(section)), Count(keys.size()), FirstIndex(firstIndex), Visitor(visitor) {
    for (size_t k = 0; k < Count; ++k) {
      Keys[k] = UpToNul(keys[k]);
      for (size_t other = 0; other < k; ++other)
        if (SameProfileName(Keys[k], Keys[other])) Distinct = false;
    }
  }

  bool Entry(const ProfileEntry& entry) override {
    if (entry.IsSection) {
      if (Inside) return false;  // only the first section of the name counts
      Inside = !entry.NameCut && SameProfileName(entry.Name, Section);
      return true;
    }
    // A cut key is longer than any name a key can have.
    if (!Inside || entry.NameCut) return true;
    // Files usually list the keys in the order asked for: the search starts
    // with the key after the last one found, and where no two keys share a
    // name the first match is the only one.
    for (size_t n = 0, k = Next; n < Count; ++n, k = k + 1 == Count ? 0 : k + 1) {
      if (Found[k] || !SameProfileName(entry.Name, Keys[k])) continue;
      Found[k] = true;
      ++FoundCount;
      Next = k + 1 == Count ? 0 : k + 1;
      Visitor.Value(FirstIndex + k, entry.Value);
      if (Distinct) break;
    }
    return FoundCount != Count;  // nothing more to learn
  }

  // The keys the section does not have read as empty text.
  void ReportMissing() {
    for (size_t k = 0; k < Count; ++k)
      if (!Found[k]) Visitor.Value(FirstIndex + k, {});
  }

 private:
  std::u16string_view Section;
  size_t Count, FirstIndex;
  ProfileKeyVisitor& Visitor;
  std::array<std::u16string_view, MaxKeys> Keys;
  std::array<bool, MaxKeys> Found{};
  size_t FoundCount = 0;
  size_t Next = 0;
  bool Distinct = true;  // no two keys are one name
  bool Inside = false;
};

}  // namespace

void SearchProfileFile(std::u16string_view path, std::u16string_view section,
                       std::span<const std::u16string_view> keys, ProfileKeyVisitor& visitor) {
  // More keys than one search keeps read the file again.
  for (size_t first = 0; first < keys.size(); first += KeySearch::MaxKeys) {
    KeySearch search(section, keys.subspan(first, std::min(KeySearch::MaxKeys, keys.size() - first)), first, visitor);
    ProfileParser parser(search);
    ParseProfileFile(path, parser);
    search.ReportMissing();
  }
}
