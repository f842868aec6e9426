// The eight settings of the "Setup" section, written once: the key as the
// file spells it, the field it sets and the rule that converts its text.
// ReadSettings reads them in this order; the host's settings writer and its
// checker use the same table. Each default is the field's initial value in
// RingSettings.
#pragma once

#include <cstdint>
#include <string_view>

#include "uCSType/RingSettings.h"

enum class SettingRule { Integer, FloatingPoint, Boolean };

struct SettingKey {
  std::u16string_view Key;  // as in the file, "Twsit" included
  const char* Field;        // the RingSettings field
  SettingRule Rule;
  // The field, by its type: exactly one is set.
  int32_t RingSettings::*Integer = nullptr;
  double RingSettings::*FloatingPoint = nullptr;
  bool RingSettings::*Boolean = nullptr;
};

inline constexpr std::u16string_view SettingsSection = u"Setup";

inline constexpr SettingKey SettingKeys[] = {
    {u"Type", "Type", SettingRule::Integer, &RingSettings::Type},
    {u"Aspect rate", "AspectRate", SettingRule::Integer, &RingSettings::AspectRate},
    {u"Count", "Count", SettingRule::Integer, &RingSettings::Count},
    {u"R1", "R1", SettingRule::FloatingPoint, nullptr, &RingSettings::R1},
    {u"R2", "R2", SettingRule::FloatingPoint, nullptr, &RingSettings::R2},
    {u"Columns", "Columns", SettingRule::Integer, &RingSettings::Columns},
    {u"Twsit", "Twist", SettingRule::Integer, &RingSettings::Twist},
    {u"Crystallized", "Crystallized", SettingRule::Boolean, nullptr, nullptr, &RingSettings::Crystallized},
};

// Converts text by the key's rule into its field of settings; the field's
// current value is the fallback.
void ApplySetting(const SettingKey& key, std::u16string_view text, char16_t decimalSeparator, RingSettings& settings);
