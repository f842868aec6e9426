#include "settings/ReadSettings.h"

#include "settings/ConvertRules.h"
#include "settings/DecimalSeparator.h"
#include "settings/ProfileReader.h"

void ReadSettings(std::u16string_view path, RingSettings& settings) {
  settings = RingSettings{};
  ProfileReader reader(path);
  const char16_t separator = DecimalSeparator();
  // The keys are the file's own spelling, "Twsit" included.
  settings.Type = IntegerRule(reader.ReadText(u"Setup", u"Type"), settings.Type);
  settings.AspectRate = IntegerRule(reader.ReadText(u"Setup", u"Aspect rate"), settings.AspectRate);
  settings.Count = IntegerRule(reader.ReadText(u"Setup", u"Count"), settings.Count);
  settings.R1 = FloatRule(reader.ReadText(u"Setup", u"R1"), settings.R1, separator);
  settings.R2 = FloatRule(reader.ReadText(u"Setup", u"R2"), settings.R2, separator);
  settings.Columns = IntegerRule(reader.ReadText(u"Setup", u"Columns"), settings.Columns);
  settings.Twist = IntegerRule(reader.ReadText(u"Setup", u"Twsit"), settings.Twist);
  settings.Crystallized = BooleanRule(reader.ReadText(u"Setup", u"Crystallized"), settings.Crystallized);
}
