// What the host says about the settings, built from the keys table and from
// what values mean (RingSettings.h): what a key's values do, what its
// option accepts, and why a text did not convert.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/ConvertRules.h"
#include "settings/SettingKeys.h"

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

// Why the key's text did not convert, in the words check prints:
// "not a number: \"$\" is not a hexadecimal digit".
std::string ReasonText(const SettingKey& key, const ConvertWhy& why, char16_t decimalSeparator);
