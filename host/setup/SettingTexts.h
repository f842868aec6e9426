// What the host says about the settings, built from the keys table and from
// what values mean (RingSettings.h): what a key's values do, what its
// option accepts, and why a text did not convert.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ConvertRules.h"
#include "settings/SettingKeys.h"
#include "uCSType/RingSettings.h"

// A value of a key that has a meaning of its own, such as "65 by 17" for
// the grid of aspect rate 1.
struct NamedValue {
  int32_t Value;
  std::string Meaning;
};

// The values a key names (none for SettingValues::Numbers), and what every
// other value means.
std::vector<NamedValue> NamedValues(const SettingKey& key);
std::string OtherValuesMeaning(const SettingKey& key);

// What a value of a key with named values means, when that is easy to
// misread because it is none of them ("a circle: polygons have 3 to 8
// sides"); otherwise "".
std::string UnnamedValueNote(const SettingKey& key, int32_t value);

// The key's help with what its values do: "the grid, rows by columns: 0
// gives 33 by 33, ...".
std::string SettingHelp(const SettingKey& key);

// The key's kind in one word: "integer", "number" or "boolean".
const char* KindName(const SettingKey& key);

// What the command line's option takes: "N", "X" or "0|1"; and in words,
// for messages.
const char* OptionValueName(const SettingKey& key);
std::string OptionAccepts(const SettingKey& key);

// When the key's text converts but its value is not the one written:
// "taken as 1 (on): 0 switches it off, any other integer on" for a boolean
// written as 2, "taken as 0: too small for a double" for 1e-400; otherwise
// "". value is what the module read from text.
std::string TakenOtherwise(const SettingKey& key, std::u16string_view text, const RingSettings& value);

// Why the key's text did not convert, in the words check prints:
// "not a number: \"$\" is not a hexadecimal digit".
std::string ReasonText(const SettingKey& key, const ConvertWhy& why, char16_t decimalSeparator);
