/*
 * Bytes fed to SettingsCheck go to the profile parser, which passes each entry to Listing. Listing
 * keeps the text of each known key from the first "Setup" section and writes a sentence for
 * everything else it passes over. Finish closes the parser and the listing, then runs every key
 * through Examine. Examine converts the text with the module's rules into findings.Values and
 * records whether the text was used, and if not, why. SettingsFindings turns the results into
 * problem lines, and FindingsReport turns them into a full report. Feed may be called any number
 * of times, and Finish once, after the last bytes.
 */
#include "host/setup/SettingsCheck.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "host/setup/SettingTexts.h"
#include "host/setup/SettingsFile.h"
#include "settings/ConvertRules.h"
#include "settings/DecimalSeparator.h"
#include "settings/ProfileParser.h"
#include "settings/ReadSettings.h"
#include "settings/SettingKeys.h"
#include "host/common/Utf16Text.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "Crystallized \"2\" is taken as 1 (on): ...".
std::string TakenLine(const SettingFinding& f) { return f.Key + " " + Quoted(f.Text) + " is " + f.Taken; }

// Edits (insert, delete, change, swap two neighbours) from a to b, ignoring
// ASCII case.
size_t Distance(std::u16string_view a, std::u16string_view b) {
  // This is the optimal string alignment distance: d[i][j] is the fewest edits that turn the first
  // i units of a into the first j units of b. Row zero and column zero count pure insertions and
  // deletions.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      // Units are compared after FoldProfileName, so a difference of letter case costs nothing.
      const size_t cost = FoldProfileName(a[i - 1]) == FoldProfileName(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap of two neighbours costs one edit. For "Tpye" against "Type", d[3][3] is d[1][1] + 1
      // = 1, and the matching 'e' leaves d[4][4] at 1.
      if (i > 1 && j > 1 && FoldProfileName(a[i - 1]) == FoldProfileName(b[j - 2]) && FoldProfileName(a[i - 2]) == FoldProfileName(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

// Every known key is scored. Only a strictly smaller distance replaces best, so on a tie the
// earlier key in SettingKeys wins.
const SettingKey* NearestKey(std::u16string_view key) {
  const SettingKey* best = nullptr;
  size_t bestDistance = std::numeric_limits<size_t>::max();
  for (const SettingKey& known : SettingKeys) {
    const size_t d = Distance(key, known.Key);
    if (d < bestDistance) best = &known, bestDistance = d;
  }
  const size_t shorter = std::min(key.size(), best->Key.size());
  // A key is near when it is at most max(2, a third of the shorter length) edits away and also
  // fewer edits than the shorter length, so a short name cannot match by being rewritten whole.
  // "Tpe" against "Type": shorter is 3, the limit is max(2, 1) = 2, the distance is 1, so it is
  // near.
  return bestDistance <= std::max<size_t>(2, shorter / 3) && bestDistance < shorter ? best : nullptr;
}

namespace {

// The findings for one setting: whether the file has it, and the text the
// module reads for it.
SettingFinding Examine(const SettingKey& key, bool present, std::u16string_view text, char16_t separator,
                       RingSettings& settings) {
  SettingFinding f;
  f.Key = Utf16ToUtf8(key.Key);
  f.Present = present;
  f.Text = Utf16ToUtf8(text);
  // f.Value is read from settings after ApplySetting, so it shows the value the field holds then,
  // written as the file would hold it.
  const ConvertWhy why = ApplySetting(key, text, separator, settings);
  f.Value = SettingText(key, settings, separator);
  f.Used = why.Reason == ConvertReason::Converted;
  // A missing key is examined with empty text, but its reason is "missing" rather than what
  // ReasonText would say of that text.
  if (!present) {
    f.Why = "missing";
  } else if (!f.Used) {
    f.Why = ReasonText(key, why, separator);
  }
  // Taken is sought only for a converted text; TakenOtherwise is left to say whether the value
  // differs from the one written.
  if (f.Used) f.Taken = TakenOtherwise(key, text, settings);
  if (key.Integer != nullptr) f.Note = UnnamedValueNote(key, settings.*key.Integer);
  if (key.Boolean != nullptr) f.Note = settings.*key.Boolean ? "on" : "off";
  return f;
}

// The keys of the file's first "Setup" section, and what the module passes
// over, from the file's entries in order.
class Listing : public ProfileVisitor {
 public:
  bool Entry(const ProfileEntry& entry) override {
    if (entry.IsSection) {
      // The section that ends may be a later "Setup" one whose keys must be reported, so it is
      // closed before the new header takes effect.
      EndSection();
      // A name too long to match reads as no section of the module's.
      InSetup = !entry.NameCut && SameProfileName(entry.Name, SettingsSection);
      // Every "Setup" header is counted; keys are kept only while the count is 1.
      if (InSetup) ++SetupSections;
    } else {
      Key(entry.Name, entry.Value);
    }
    return true;
  }

  void Key(std::u16string_view key, std::u16string_view value) {
    AnyEntry = true;
    // A key outside any "Setup" section still marks the file as having entries, which End uses to
    // report a missing section.
    if (!InSetup) return;
    if (SetupSections > 1) {
      // Keys of a second or later "Setup" section are only gathered, comma-separated, for
      // EndSection's sentence.
      LaterKeys += (LaterKeys.empty() ? "" : ", ") + Utf16ToUtf8(key);
      return;
    }
    const std::string name = Utf16ToUtf8(key);
    // The lookup ignores case through SameProfileName. The match's place in SettingKeys is the
    // index into Texts.
    const auto known = std::find_if(std::begin(SettingKeys), std::end(SettingKeys),
                                    [&](const SettingKey& k) { return SameProfileName(k.Key, key); });
    if (known == std::end(SettingKeys)) {
      if (key.empty()) {
        PassedOver.push_back("an entry without a key (\"=" + Utf16ToUtf8(value) + "\") is not read");
      } else if (const SettingKey* near = NearestKey(key); near != nullptr) {
        PassedOver.push_back(name + " is not read; did you mean " + Utf16ToUtf8(near->Key) + "?");
      } else {
        PassedOver.push_back(name + " is not read");
      }
    } else if (std::any_of(Keys.begin(), Keys.end(), [&](const std::u16string& k) { return SameProfileName(k, key); })) {
      PassedOver.push_back(name + " is given again (" + Quoted(Utf16ToUtf8(value)) +
                           ") and not read: the first " + Utf16ToUtf8(known->Key) + " wins");
    } else {
      Keys.emplace_back(key);
      Texts[static_cast<size_t>(known - std::begin(SettingKeys))] = value;
    }
  }

  // Call after the last entry.
  void End(std::string_view leadingBytes, bool whole) {
    // Closing the last section here reports a later "Setup" section that runs to the end of the
    // file.
    EndSection();
    // Blank leading bytes mean an empty file only when whole says the kept prefix is every byte
    // fed; a longer file is never called empty.
    if (whole && leadingBytes.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos)
      PassedOver.push_back("the file is empty: every setting takes its default");
    if (SetupSections == 0 && AnyEntry) {
      NotSettings = "it has no \"Setup\" section";
      PassedOver.push_back("no \"Setup\" section: nothing in the file is read, every setting takes its default");
    }
    // FF FE and FE FF are the UTF-16 byte-order marks. Without one, a NUL byte in the prefix gives
    // this reason, which replaces the missing-section one set just above.
    const bool marked = leadingBytes.substr(0, 2) == "\xFF\xFE" || leadingBytes.substr(0, 2) == "\xFE\xFF";
    if (!marked && leadingBytes.find('\0') != std::string_view::npos) {
      NotSettings = "it holds NUL bytes but no byte-order mark, as no text file does";
      PassedOver.push_back("the file holds NUL bytes but no byte-order mark: it is read as UTF-8; UTF-16 needs "
                           "its byte-order mark");
    }
    // A file with no entries and no "Setup" section gets no passed-over sentence but is still
    // reported as no settings file.
    if (SetupSections == 0 && NotSettings.empty()) NotSettings = "it has no \"Setup\" section";
  }

  std::vector<std::u16string> Keys;  // of the first "Setup" section, once each
  // The text of each setting the section has (the first line's), by its
  // place in SettingKeys.
  std::optional<std::u16string> Texts[std::size(SettingKeys)];
  std::vector<std::string> PassedOver;
  std::string NotSettings;  // why the bytes are no settings file, or ""

 private:
  // EndSection is called at each section header and in End. Only a later "Setup" section yields a
  // sentence, listing the keys it held.
  void EndSection() {
    if (InSetup && SetupSections > 1)
      PassedOver.push_back("a later \"Setup\" section is ignored, only the first is read" +
                           (LaterKeys.empty() ? std::string() : " (not read: " + LaterKeys + ")"));
    LaterKeys.clear();
    InSetup = false;
  }

  // AnyEntry turns true at the first key anywhere; section headers do not set it.
  bool InSetup = false, AnyEntry = false;
  int SetupSections = 0;
  std::string LaterKeys;
};

}  // namespace

bool SettingsFindings::AllUsed() const {
  // Missing settings do not count against the result. A present one must convert with no
  // TakenOtherwise remark, and PassedOver must be empty.
  return PassedOver.empty() && std::all_of(Settings.begin(), Settings.end(), [](const SettingFinding& f) {
           return !f.Present || (f.Used && f.Taken.empty());
         });
}

std::vector<std::string> SettingsFindings::Problems() const {
  std::vector<std::string> lines;
  for (const SettingFinding& f : Settings) {
    // Setting lines come first, in SettingKeys order, then the passed-over sentences. A setting
    // not used shows its reason and the default; a used one shows only its Taken remark.
    if (f.Present && !f.Used)
      lines.push_back(f.Key + " " + Quoted(f.Text) + " is " + f.Why +
                      "; the default " + f.Value + " is used");
    else if (!f.Taken.empty())
      lines.push_back(TakenLine(f));
  }
  lines.insert(lines.end(), PassedOver.begin(), PassedOver.end());
  return lines;
}

// Entries is declared before Parser, so it is constructed first and exists when the parser is
// built from it.
struct SettingsCheck::Reading {
  Listing Entries;
  ProfileParser Parser{Entries};
  std::string LeadingBytes;  // the first bytes of the file, to tell its encoding and whether it is empty
  size_t Total = 0;          // bytes fed
};

SettingsCheck::SettingsCheck() : Read(std::make_unique<Reading>()) {}

SettingsCheck::~SettingsCheck() = default;

void SettingsCheck::Feed(std::string_view bytes) {
  // Only the first 65536 bytes are kept. That is enough to see a byte-order mark and early NUL
  // bytes, and to tell whether a small file is blank.
  constexpr size_t leading = 65536;
  if (Read->LeadingBytes.size() < leading)
    Read->LeadingBytes.append(bytes.substr(0, leading - Read->LeadingBytes.size()));
  // Total is compared with the kept size in Finish: when they are equal, the prefix is the whole
  // file.
  Read->Total += bytes.size();
  Read->Parser.Feed(bytes);
}

SettingsFindings SettingsCheck::Finish() {
  Read->Parser.Finish();
  Listing& listing = Read->Entries;
  listing.End(Read->LeadingBytes, Read->Total == Read->LeadingBytes.size());
  SettingsFindings findings;
  // The current locale's separator is used, so the findings match what the module reads on this
  // machine.
  const char16_t separator = DecimalSeparator();
  findings.DecimalSeparator = Utf16ToUtf8(std::u16string(1, separator));
  // Every key gets a finding, in SettingKeys order. A missing key is examined with empty text, and
  // that puts its default into findings.Values.
  for (size_t k = 0; k < std::size(SettingKeys); ++k) {
    const std::optional<std::u16string>& text = listing.Texts[k];
    findings.Settings.push_back(
        Examine(SettingKeys[k], text.has_value(), text.value_or(std::u16string()), separator, findings.Values));
  }
  findings.PassedOver = listing.PassedOver;
  findings.NotSettingsFile = listing.NotSettings;
  return findings;
}

SettingsFindings CheckSettingsText(std::string_view bytes) {
  SettingsCheck check;
  check.Feed(bytes);
  return check.Finish();
}

std::string FindingsReport(const SettingsFindings& findings) {
  std::string report;
  size_t width = 0;
  // Keys are padded to the longest key plus one blank. With "Type" and "Crystallized" (12
  // characters), Type gets 12 + 1 - 4 = 9 blanks after its colon.
  for (const SettingFinding& f : findings.Settings) width = std::max(width, f.Key.size());
  for (const SettingFinding& f : findings.Settings) {
    std::string line = f.Key + ":" + std::string(width + 1 - f.Key.size(), ' ');
    line += f.Present ? Quoted(f.Text) : "missing";
    // A present key that fell back to its default adds its reason in parentheses; a missing key
    // shows only "missing" and the default.
    line += f.Used ? ", used: " + f.Value : ", default " + f.Value + (f.Present ? " (" + f.Why + ")" : "");
    if (!f.Note.empty()) line += " (" + f.Note + ")";
    report += line + "\n";
  }
  // The Taken remarks follow all the setting lines, then the passed-over sentences, and the
  // locale's separator comes last.
  for (const SettingFinding& f : findings.Settings)
    if (!f.Taken.empty()) report += TakenLine(f) + "\n";
  for (const std::string& p : findings.PassedOver) report += p + "\n";
  report += "decimal separator in this locale: " + Quoted(findings.DecimalSeparator) + "\n";
  return report;
}
