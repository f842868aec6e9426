#include "settings/ReadSettings.h"

#include "settings/ConvertRules.h"
#include "settings/DecimalSeparator.h"
#include "settings/ProfileReader.h"
#include "settings/SettingKeys.h"

void ApplySetting(const SettingKey& key, std::u16string_view text, char16_t decimalSeparator, RingSettings& settings) {
  switch (key.Rule) {
    case SettingRule::Integer:
      settings.*key.Integer = IntegerRule(text, settings.*key.Integer);
      break;
    case SettingRule::FloatingPoint:
      settings.*key.FloatingPoint = FloatRule(text, settings.*key.FloatingPoint, decimalSeparator);
      break;
    case SettingRule::Boolean:
      settings.*key.Boolean = BooleanRule(text, settings.*key.Boolean);
      break;
  }
}

void ReadSettings(std::u16string_view path, RingSettings& settings) {
  settings = RingSettings{};
  ProfileReader reader(path);
  const char16_t separator = DecimalSeparator();
  for (const SettingKey& key : SettingKeys) ApplySetting(key, reader.ReadText(SettingsSection, key.Key), separator, settings);
}
