#include "settings/ReadSettings.h"

#include <array>

#include "settings/DecimalSeparator.h"
#include "settings/ProfileReader.h"

namespace {

// The columns of the keys table that the reader needs, taken from it as the
// module compiles: the host's columns (options, help, ranges) stay out of
// the module.
constexpr auto ReadKeys = [] {
  std::array<SettingKey, std::size(SettingKeys)> keys{};
  for (size_t k = 0; k < keys.size(); ++k) {
    keys[k].Key = SettingKeys[k].Key;
    keys[k].Rule = SettingKeys[k].Rule;
    keys[k].Integer = SettingKeys[k].Integer;
    keys[k].FloatingPoint = SettingKeys[k].FloatingPoint;
    keys[k].Boolean = SettingKeys[k].Boolean;
  }
  return keys;
}();

}  // namespace

ConvertWhy ApplySetting(const SettingKey& key, std::u16string_view text, char16_t decimalSeparator,
                        RingSettings& settings) {
  return VisitField(key, settings, [&](auto& field) {
    const auto converted = ConvertSetting(text, field, decimalSeparator);
    field = converted.Value;
    return converted.Why;
  });
}

void ReadSettings(std::u16string_view path, RingSettings& settings) {
  settings = RingSettings{};
  ProfileReader reader(path);
  const char16_t separator = DecimalSeparator();
  for (const SettingKey& key : ReadKeys) ApplySetting(key, reader.ReadText(SettingsSection, key.Key), separator, settings);
}
