// What a settings file does, as the module reads it in the current locale:
// for each of the eight settings the text found and the value used (and
// when the default is used, why), and everything in the file the module
// passes over: keys of the "Setup" section it does not read, keys that an
// earlier line of the same name hides, later "Setup" sections.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingKeys.h"
#include "uCSType/RingSettings.h"

struct SettingFinding {
  std::string Key;       // as the file spells it
  bool Present = false;  // the key is in the section
  std::string Text;      // the text the module reads (UTF-8)
  std::string Value;     // the value used, as the file would hold it
  bool Used = false;     // the value came from the text, not the default
  std::string Why;       // why the default was used: "missing", "empty", ... (ReasonText)
  std::string Note;      // what a value does that is easy to misread, or ""
  std::string Taken;     // when the value used is not the one written: as TakenOtherwise says, or ""
};

struct SettingsFindings {
  std::string DecimalSeparator;          // the current locale's (UTF-8)
  std::vector<SettingFinding> Settings;  // the eight, in the module's order
  std::vector<std::string> PassedOver;   // each a sentence: what the module does not read
  RingSettings Values;                   // the settings the module reads from the file
  // Every key present was used as written: each present setting converted
  // to the value written and nothing was passed over.
  bool AllUsed() const;
  // One line for each setting present but not used, or not used as
  // written, and for each thing passed over, such as "R1 \"12.5\" is not a
  // number here ..." or "Crystallized \"2\" is taken as 1 (on): ...".
  std::vector<std::string> Problems() const;
  // Why the bytes are no settings file at all (they hold NUL bytes without
  // a byte-order mark, or no "Setup" section), or "" when they may be one.
  std::string NotSettingsFile;
};

// The known key nearest to key (letter case aside), for "did you mean", or
// null when none is near.
const SettingKey* NearestKey(std::u16string_view key);

// Reads the bytes of a settings file as they come, in one pass, with the
// module's parser and rules, and finds what the module makes of them.
class SettingsCheck {
 public:
  SettingsCheck();
  ~SettingsCheck();
  SettingsCheck(const SettingsCheck&) = delete;
  SettingsCheck& operator=(const SettingsCheck&) = delete;

  // The next bytes of the file.
  void Feed(std::string_view bytes);
  // After the last bytes; call once.
  SettingsFindings Finish();

 private:
  struct Reading;
  std::unique_ptr<Reading> Read;
};

// The findings for a whole settings file held in memory.
SettingsFindings CheckSettingsText(std::string_view bytes);

// The findings as velorn check prints them.
std::string FindingsReport(const SettingsFindings& findings);
