/*
 * Builds the host's texts about a setting key from what its values mean. These cover the named
 * values of grid and section keys, help that lists them, and notes for values that name nothing.
 * They also give the words for each kind of key, and messages for text that converted to another
 * value or did not convert. NamedValues and OtherValuesMeaning are the base the other texts build
 * on.
 */
#include "host/setup/SettingTexts.h"

#include <cstdio>

#include "host/common/Utf16Text.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// What a boolean's integer means.
constexpr const char* BooleanMeaning = "0 switches it off, any other integer on";

std::string GridText(const GridSize& grid) {
  return std::to_string(grid.Rows) + " by " + std::to_string(grid.Columns);
}

std::string SidesText(int32_t sides) { return std::to_string(sides) + " sides"; }

// A character of a setting as a message shows it.
std::string CharacterText(char16_t c) {
  if (c == u' ') return "a blank";
  // Printable ASCII is shown quoted; any other character, control or non-ASCII, is shown by its
  // code point, so a tab reads U+0009.
  if (c > u' ' && c < 0x7F) return Quoted(std::string(1, static_cast<char>(c)));
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

}  // namespace

std::vector<NamedValue> NamedValues(const SettingKey& key) {
  std::vector<NamedValue> values;
  switch (key.Values) {
    case SettingValues::Numbers:
      break;
    case SettingValues::Grid:
      // One value per entry of AspectRateGrids, counting from 0, each described by its grid's
      // size.
      for (int32_t k = 0; k < static_cast<int32_t>(std::size(AspectRateGrids)); ++k)
        values.push_back({k, GridText(GridOfAspectRate(k))});
      break;
    case SettingValues::Section:
      // 0 is named circle, although every value outside the polygon range gives a circle as well.
      values.push_back({0, "circle"});
      for (int32_t sides = MinPolygonSides; sides <= MaxPolygonSides; ++sides) values.push_back({sides, SidesText(sides)});
      break;
  }
  return values;
}

std::string OtherValuesMeaning(const SettingKey& key) {
  switch (key.Values) {
    case SettingValues::Numbers: break;
    // The grid of -1, a value no entry names, stands for what every unnamed value gives.
    case SettingValues::Grid: return GridText(GridOfAspectRate(-1));
    case SettingValues::Section: return "circle";
  }
  return "";
}

std::string UnnamedValueNote(const SettingKey& key, int32_t value) {
  // A named value needs no note; the named list is built afresh on each call.
  for (const NamedValue& named : NamedValues(key))
    if (named.Value == value) return "";
  switch (key.Values) {
    case SettingValues::Numbers: break;
    // For a grid key and the value 99, this reads "the 33 by 33 grid, as 0 gives".
    case SettingValues::Grid: return "the " + OtherValuesMeaning(key) + " grid, as " + std::to_string(0) + " gives";
    case SettingValues::Section:
      return "a " + OtherValuesMeaning(key) + ": polygons have " + std::to_string(MinPolygonSides) + " to " +
             std::to_string(MaxPolygonSides) + " sides";
  }
  return "";
}

std::string SettingHelp(const SettingKey& key) {
  std::string help = key.Help;
  // A section key's help states the polygon range in one phrase instead of listing each side
  // count.
  if (key.Values == SettingValues::Section)
    return help + ": " + std::to_string(MinPolygonSides) + " to " + std::to_string(MaxPolygonSides) +
           " gives a polygon with that many sides, any other value a " + OtherValuesMeaning(key);
  // The values named for what every other value gives go without saying.
  bool first = true;
  for (const NamedValue& named : NamedValues(key)) {
    // A named value that means the same as every unnamed value is left to the closing "any other
    // value" clause; for instance, 0 is left out when its grid matches the grid of -1.
    if (named.Meaning == OtherValuesMeaning(key)) continue;
    help += (first ? ": " : ", ") + std::to_string(named.Value) + " gives " + named.Meaning;
    first = false;
  }
  // Numbers keys name nothing, so their help stays as the keys table writes it.
  if (!first) help += ", any other value " + OtherValuesMeaning(key);
  return help;
}

namespace {

// The words for each kind of value.
struct KindWords {
  const char* Name;
  const char* OptionValue;
  const char* Accepts;
};

const KindWords& WordsOf(const SettingKey& key) {
  struct Words {
    const KindWords& operator()(int32_t) const {
      static constexpr KindWords words{"integer", "N", "an integer from -2147483648 to 2147483647"};
      return words;
    }
    const KindWords& operator()(double) const {
      static constexpr KindWords words{"number", "X", "a finite number"};
      return words;
    }
    const KindWords& operator()(bool) const {
      static constexpr KindWords words{"boolean", "0|1", "0 or 1"};
      return words;
    }
  };
  // VisitField calls Words with the key's field read from a default RingSettings; only the field's
  // type picks the overload, so the settings' values do not matter.
  const RingSettings any;
  return VisitField(key, any, Words{});
}

}  // namespace

const char* KindName(const SettingKey& key) { return WordsOf(key).Name; }

const char* OptionValueName(const SettingKey& key) { return WordsOf(key).OptionValue; }

std::string OptionAccepts(const SettingKey& key) { return WordsOf(key).Accepts; }

std::string TakenOtherwise(const SettingKey& key, std::u16string_view text, const RingSettings& value) {
  if (key.Boolean != nullptr) {
    // The text is read again as an integer; only a converted value other than 0 or 1, such as 2,
    // gets a note.
    const Conversion<int32_t> written = IntegerRule(text, 1);
    if (written.Why.Reason != ConvertReason::Converted || written.Value == 0 || written.Value == 1) return "";
    return std::string("taken as 1 (on): ") + BooleanMeaning;
  }
  // A double field read as 0 from text that has a nonzero digit before its exponent has
  // underflowed: "1e-400" gets the note, but "0e5" stops at the e with no such digit and gets
  // none.
  if (key.FloatingPoint != nullptr && value.*key.FloatingPoint == 0) {
    // Digits other than 0 before any exponent: a number too small to hold.
    for (const char16_t c : text) {
      if (c == u'e' || c == u'E') break;
      if (c >= u'1' && c <= u'9') return "taken as 0: too small for a double";
    }
  }
  return "";
}

std::string ReasonText(const SettingKey& key, const ConvertWhy& why, char16_t decimalSeparator) {
  // real picks the out-of-range wording for doubles over the one for integers.
  const bool real = key.Rule == SettingRule::FloatingPoint;
  std::string text;
  switch (why.Reason) {
    case ConvertReason::Converted: return "";
    case ConvertReason::Empty: text = "empty"; break;
    case ConvertReason::NoDigits: text = "not a number: no digits"; break;
    case ConvertReason::NotADigit:
      text = "not a number: " + CharacterText(why.Character) + " is not a " +
             (why.Hexadecimal ? "hexadecimal" : "decimal") + " digit";
      break;
    case ConvertReason::TooManyHexDigits: text = "out of range: a hexadecimal number has at most eight digits"; break;
    case ConvertReason::OutOfRange:
      text = real ? "out of range: beyond the largest double" : "out of range: integers run from -2147483648 to 2147483647";
      break;
    case ConvertReason::NotWholeNumber: text = "not a whole number"; break;
    case ConvertReason::OtherSeparator:
      text = "not a number here: this locale's decimal separator is " +
             Quoted(Utf16ToUtf8(std::u16string(1, decimalSeparator)));
      break;
  }
  // Boolean messages also say how integers map, except for empty text.
  if (key.Rule == SettingRule::Boolean && why.Reason != ConvertReason::Empty)
    text += std::string(" (") + BooleanMeaning + ")";
  return text;
}
