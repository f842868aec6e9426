// Fills the execution's settings from the "Setup" section of the host's
// settings file. Every field starts at its default, and a key that is
// missing, empty or does not convert keeps it.
#pragma once

#include <string_view>

#include "settings/ConvertRules.h"
#include "settings/SettingKeys.h"
#include "uCSType/RingSettings.h"

void ReadSettings(std::u16string_view path, RingSettings& settings);

// Converts text by the rule of the key's kind into its field of settings;
// the field's current value is the fallback. Returns why the fallback was
// kept, if it was. Inline, so that a caller that needs only the value makes
// no reason.
inline ConvertWhy ApplySetting(const SettingKey& key, std::u16string_view text, char16_t decimalSeparator,
                               RingSettings& settings) {
  return VisitField(key, settings, [&](auto& field) {
    const auto converted = ConvertSetting(text, field, decimalSeparator);
    field = converted.Value;
    return converted.Why;
  });
}
