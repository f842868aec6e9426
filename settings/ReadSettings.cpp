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

constexpr auto KeyNames = [] {
  std::array<std::u16string_view, std::size(SettingKeys)> names{};
  for (size_t k = 0; k < names.size(); ++k) names[k] = SettingKeys[k].Key;
  return names;
}();

// Each value converts into its field as the file is read.
class Fill : public ProfileKeyVisitor {
 public:
  explicit Fill(RingSettings& settings) : Settings(settings) {}
  void Value(size_t index, std::u16string_view text) override {
    ApplySetting(ReadKeys[index], text, Separator, Settings);
  }

 private:
  RingSettings& Settings;
  const char16_t Separator = DecimalSeparator();
};

}  // namespace

void ReadSettings(std::u16string_view path, RingSettings& settings) {
  settings = RingSettings{};
  Fill fill(settings);
  ReadProfileKeys(path, SettingsSection, KeyNames, fill);
}
