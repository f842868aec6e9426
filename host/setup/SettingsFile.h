// The settings file as a host writes it: section "Setup" with the eight keys
// spelled as the module reads them.
#pragma once

#include <string>

#include "settings/SettingKeys.h"
#include "uCSType/RingSettings.h"

// One setting's value as the file holds it (UTF-8): integers in decimal,
// doubles as below, booleans as 1 or 0.
std::string SettingText(const SettingKey& key, const RingSettings& settings, char16_t decimalSeparator);

// The file's bytes. Doubles are written in their shortest form that reads
// back to the same value, with the given decimal separator. ASCII text as it
// is; with a separator beyond ASCII, UTF-16LE with a byte-order mark.
std::string SettingsFileText(const RingSettings& settings, char16_t decimalSeparator);
