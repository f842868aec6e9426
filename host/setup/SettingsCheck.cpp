#include "host/setup/SettingsCheck.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "host/module/Execution.h"
#include "host/common/Failure.h"
#include "host/setup/SettingsFile.h"
#include "settings/ConvertRules.h"
#include "settings/DecimalSeparator.h"
#include "settings/ProfileFile.h"
#include "settings/ProfileParser.h"
#include "settings/ProfileReader.h"
#include "settings/SettingKeys.h"
#include "settings/Utf16.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Edits (insert, delete, change, swap two neighbours) from a to b, ignoring
// ASCII case.
size_t Distance(std::u16string_view a, std::u16string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = FoldProfileName(a[i - 1]) == FoldProfileName(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && FoldProfileName(a[i - 1]) == FoldProfileName(b[j - 2]) && FoldProfileName(a[i - 2]) == FoldProfileName(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

const SettingKey* NearestKey(std::u16string_view key) {
  const SettingKey* best = nullptr;
  size_t bestDistance = std::numeric_limits<size_t>::max();
  for (const SettingKey& known : SettingKeys) {
    const size_t d = Distance(key, known.Key);
    if (d < bestDistance) best = &known, bestDistance = d;
  }
  const size_t shorter = std::min(key.size(), best->Key.size());
  return bestDistance <= std::max<size_t>(2, shorter / 3) && bestDistance < shorter ? best : nullptr;
}

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Whether text has the form of a floating-point number with this separator
// (the floating-point rule's form, whatever the number's size).
bool HasNumberForm(std::u16string_view text, char16_t separator) {
  size_t p = 0, end = text.size();
  while (p < end && text[p] == u' ') ++p;
  while (end > p && text[end - 1] == u' ') --end;
  if (p < end && (text[p] == u'+' || text[p] == u'-')) ++p;
  if (p == end) return false;
  while (p < end && IsDigit(text[p])) ++p;
  if (p < end && text[p] == separator)
    for (++p; p < end && IsDigit(text[p]);) ++p;
  if (p < end && (text[p] == u'e' || text[p] == u'E')) {
    ++p;
    if (p < end && (text[p] == u'+' || text[p] == u'-')) ++p;
    while (p < end && IsDigit(text[p])) ++p;
  }
  return p == end;
}

// Why text that the integer rule does not convert is no integer.
std::string IntegerWhy(std::u16string_view text, char16_t separator) {
  size_t p = 0;
  while (p < text.size() && text[p] == u' ') ++p;
  if (p < text.size() && (text[p] == u'+' || text[p] == u'-')) ++p;
  const std::u16string_view rest = text.substr(p);
  if (!rest.empty() && std::all_of(rest.begin(), rest.end(), IsDigit))
    return "out of range: integers run from -2147483648 to 2147483647";
  const bool hex = !rest.empty() && (rest[0] == u'$' || rest[0] == u'x' || rest[0] == u'X' ||
                                     (rest.size() > 1 && rest[0] == u'0' && (rest[1] == u'x' || rest[1] == u'X')));
  if (hex && rest.find_first_not_of(u"0123456789abcdefABCDEF$xX") == std::u16string_view::npos)
    return "out of range: a hexadecimal number has at most eight digits";
  if (HasNumberForm(text, separator) || HasNumberForm(text, separator == u'.' ? u',' : u'.'))
    return "not a whole number";
  if (text.size() > p && text.back() == u' ') return "not an integer: nothing may follow the digits, not even a blank";
  return "not an integer";
}

// Why text that the floating-point rule does not convert is no number here.
std::string NumberWhy(std::u16string_view text, char16_t separator) {
  if (HasNumberForm(text, separator)) return "out of range: beyond the largest double";
  for (char16_t other : {u'.', u','})
    if (other != separator && HasNumberForm(text, other))
      return "not a number here: this locale's decimal separator is " +
             Quoted(Utf16ToUtf8(std::u16string(1, separator)));
  return "not a number";
}

// The findings for one setting whose text the reader returned.
SettingFinding Examine(const SettingKey& key, bool present, std::u16string_view text, char16_t separator) {
  SettingFinding f;
  f.Key = Utf16ToUtf8(key.Key);
  f.Present = present;
  f.Text = Utf16ToUtf8(text);
  RingSettings settings;
  ApplySetting(key, text, separator, settings);
  f.Value = SettingText(key, settings, separator);
  // Converted when the rule ignores its fallback.
  switch (key.Rule) {
    case SettingRule::Integer:
    case SettingRule::Boolean:
      f.Used = !text.empty() && IntegerRule(text, 0) == IntegerRule(text, 1);
      break;
    case SettingRule::FloatingPoint:
      f.Used = !text.empty() && !std::isnan(FloatRule(text, std::numeric_limits<double>::quiet_NaN(), separator));
      break;
  }
  if (!present) {
    f.Why = "missing";
  } else if (text.empty()) {
    f.Why = "empty";
  } else if (!f.Used) {
    f.Why = key.Rule == SettingRule::FloatingPoint ? NumberWhy(text, separator) : IntegerWhy(text, separator);
    if (key.Rule == SettingRule::Boolean) f.Why += " (0 switches it off, any other integer on)";
  }
  if (key.Integer == &RingSettings::Columns && settings.Columns != 0 && (settings.Columns < 3 || settings.Columns > 8))
    f.Note = "a circle: polygons have 3 to 8 sides";
  if (key.Integer == &RingSettings::AspectRate && (settings.AspectRate < 0 || settings.AspectRate > 2))
    f.Note = "the 33 by 33 grid, as 0 gives";
  if (key.Boolean != nullptr) f.Note = settings.Crystallized ? "on" : "off";
  return f;
}

// The keys of the file's first "Setup" section, and what the module passes
// over, from the file's entries in order.
class Listing : public ProfileVisitor {
 public:
  bool Entry(const ProfileEntry& entry) override {
    if (entry.IsSection) {
      EndSection();
      // A name too long to match reads as no section of the module's.
      InSetup = !entry.NameCut && SameProfileName(entry.Name, SettingsSection);
      if (InSetup) ++SetupSections;
    } else {
      Key(entry.Name, entry.Value);
    }
    return true;
  }

  void Key(std::u16string_view key, std::u16string_view value) {
    AnyEntry = true;
    if (!InSetup) return;
    if (SetupSections > 1) {
      LaterKeys += (LaterKeys.empty() ? "" : ", ") + Utf16ToUtf8(key);
      return;
    }
    const std::string name = Utf16ToUtf8(key);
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
    }
  }

  // Call after the last entry.
  void End(std::string_view leadingBytes, bool whole) {
    EndSection();
    if (whole && leadingBytes.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos)
      PassedOver.push_back("the file is empty: every setting takes its default");
    if (SetupSections == 0 && AnyEntry)
      PassedOver.push_back("no \"Setup\" section: nothing in the file is read, every setting takes its default");
    const bool marked = leadingBytes.substr(0, 2) == "\xFF\xFE" || leadingBytes.substr(0, 2) == "\xFE\xFF";
    if (!marked && leadingBytes.find('\0') != std::string_view::npos)
      PassedOver.push_back("the file holds NUL bytes but no byte-order mark: it is read as UTF-8; UTF-16 needs "
                           "its byte-order mark");
  }

  std::vector<std::u16string> Keys;  // of the first "Setup" section, once each
  std::vector<std::string> PassedOver;

 private:
  void EndSection() {
    if (InSetup && SetupSections > 1)
      PassedOver.push_back("a later \"Setup\" section is ignored, only the first is read" +
                           (LaterKeys.empty() ? std::string() : " (not read: " + LaterKeys + ")"));
    LaterKeys.clear();
    InSetup = false;
  }

  bool InSetup = false, AnyEntry = false;
  int SetupSections = 0;
  std::string LaterKeys;
};

// The first bytes of the file, to tell its encoding and whether it is empty.
constexpr size_t LeadingBytesRead = 65536;
std::string LeadingBytes(const std::string& path) {
  std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
  std::string bytes(LeadingBytesRead, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

}  // namespace

bool SettingsFindings::AllUsed() const {
  return PassedOver.empty() &&
         std::all_of(Settings.begin(), Settings.end(), [](const SettingFinding& f) { return !f.Present || f.Used; });
}

std::vector<std::string> SettingsFindings::Problems() const {
  std::vector<std::string> lines;
  for (const SettingFinding& f : Settings)
    if (f.Present && !f.Used)
      lines.push_back(f.Key + " " + Quoted(f.Text) + " is " + (f.Text.empty() ? "empty" : f.Why) +
                      "; the default " + f.Value + " is used");
  lines.insert(lines.end(), PassedOver.begin(), PassedOver.end());
  return lines;
}

SettingsFindings CheckSettingsFile(const std::string& path) {
  SettingsFindings findings;
  const char16_t separator = DecimalSeparator();
  findings.DecimalSeparator = Utf16ToUtf8(std::u16string(1, separator));
  const std::u16string modulePath = FullPath(path);
  Listing listing;
  ProfileParser parser(listing);
  ParseProfileFile(modulePath, parser);
  const std::string leading = LeadingBytes(path);
  listing.End(leading, leading.size() < LeadingBytesRead);
  ProfileReader reader(modulePath);
  for (const SettingKey& key : SettingKeys) {
    const bool present = std::any_of(listing.Keys.begin(), listing.Keys.end(),
                                     [&](const std::u16string& k) { return SameProfileName(k, key.Key); });
    findings.Settings.push_back(Examine(key, present, reader.ReadText(SettingsSection, key.Key), separator));
  }
  findings.PassedOver = listing.PassedOver;
  return findings;
}

std::string FindingsReport(const SettingsFindings& findings) {
  std::string report;
  size_t width = 0;
  for (const SettingFinding& f : findings.Settings) width = std::max(width, f.Key.size());
  for (const SettingFinding& f : findings.Settings) {
    std::string line = f.Key + ":" + std::string(width + 1 - f.Key.size(), ' ');
    line += f.Present ? Quoted(f.Text) : "missing";
    line += f.Used ? ", used: " + f.Value : ", default " + f.Value + (f.Present ? " (" + f.Why + ")" : "");
    if (!f.Note.empty()) line += " (" + f.Note + ")";
    report += line + "\n";
  }
  for (const std::string& p : findings.PassedOver) report += p + "\n";
  report += "decimal separator in this locale: " + Quoted(findings.DecimalSeparator) + "\n";
  return report;
}
