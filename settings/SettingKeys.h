// The settings of the "Setup" section, one row each, with everything known
// about a key: its spelling in the file, the field of RingSettings it sets
// (whose type gives its kind: the rule that converts its text, see
// ConvertRules.h, and how a value is written), the command line's option and
// help, and what the viewer's controls offer. Its default is the field's
// initial value in RingSettings. The module's reader reads the key and the
// field; the host builds everything else from these rows: the settings file
// it writes, its options and help, the checker, the query strings, the
// viewer's controls, the files that record the settings, and the Blender
// add-on's labels and tooltips (a label and a sentence for people who have
// never seen the file, beside the command line's terser help).
#pragma once

#include <cstdint>
#include <string_view>

#include "uCSType/RingSettings.h"

enum class SettingRule { Integer, FloatingPoint, Boolean };

// What an integer's values mean beyond their number (RingSettings.h says
// which values do what): a list of them rather than a slider.
enum class SettingValues { Numbers, Grid, Section };

// The values a slider spans: those that draw something worth seeing.
struct SliderRange {
  double Min = 0;
  double Max = 0;
  double Step = 0;
};

struct SettingKey {
  constexpr SettingKey() = default;
  constexpr SettingKey(std::u16string_view key, int32_t RingSettings::*field, const char* option, const char* help,
                       SliderRange slider)
      : Key(key), Rule(SettingRule::Integer), Integer(field), Option(option), Help(help), Slider(slider) {}
  constexpr SettingKey(std::u16string_view key, int32_t RingSettings::*field, const char* option, const char* help,
                       SettingValues values)
      : Key(key), Rule(SettingRule::Integer), Integer(field), Option(option), Help(help), Values(values) {}
  constexpr SettingKey(std::u16string_view key, double RingSettings::*field, const char* option, const char* help,
                       SliderRange slider)
      : Key(key), Rule(SettingRule::FloatingPoint), FloatingPoint(field), Option(option), Help(help), Slider(slider) {}
  constexpr SettingKey(std::u16string_view key, bool RingSettings::*field, const char* option, const char* help)
      : Key(key), Rule(SettingRule::Boolean), Boolean(field), Option(option), Help(help) {}

  std::u16string_view Key;  // as in the file, "Twsit" included
  SettingRule Rule = SettingRule::Integer;
  // The field, by its type: exactly one is set.
  int32_t RingSettings::*Integer = nullptr;
  double RingSettings::*FloatingPoint = nullptr;
  bool RingSettings::*Boolean = nullptr;
  // For the host only (the module's reader leaves them out).
  const char* Option = nullptr;  // the command line's option that sets it
  const char* Help = nullptr;    // what it does
  SliderRange Slider;            // for Numbers
  SettingValues Values = SettingValues::Numbers;
  // For a user interface: a label in sentence case, what the setting does to
  // the ring as one sentence (no final full stop), and whether it changes
  // only a polygonal section (so that it does nothing for the circle).
  const char* Label = nullptr;
  const char* Sentence = nullptr;
  bool PolygonOnly = false;

  constexpr SettingKey Shown(const char* label, const char* sentence, bool polygonOnly = false) const {
    SettingKey key = *this;
    key.Label = label;
    key.Sentence = sentence;
    key.PolygonOnly = polygonOnly;
    return key;
  }
};

inline constexpr std::u16string_view SettingsSection = u"Setup";

inline constexpr SettingKey SettingKeys[] = {
    SettingKey{u"Type", &RingSettings::Type, "--type", "turns of the ring around the axis, less one",
               SliderRange{-1, 15, 1}}
        .Shown("Turns", "The ring goes around its axis this many times plus one before it closes: 0 gives one loop, "
                        "1 two loops, -1 lays the ring flat"),
    SettingKey{u"Aspect rate", &RingSettings::AspectRate, "--aspect-rate", "the grid, rows by columns",
               SettingValues::Grid}
        .Shown("Grid", "How the surface is divided: rows of points along the ring by points around the tube"),
    SettingKey{u"Count", &RingSettings::Count, "--count",
               "the core winds (Type + 1) * Count - 1 times around the base circle", SliderRange{-8, 8, 1}}
        .Shown("Windings",
               "How often the tube winds around the ring's base circle: this number times the turns, less one"),
    SettingKey{u"R1", &RingSettings::R1, "--r1", "radius of the core's winding, in 1/128 of the ring's size",
               SliderRange{0, 127, 0.5}}
        .Shown("Winding radius", "How far the tube swings away from the base circle as it winds, in 1/128 of the "
                                 "ring's size"),
    SettingKey{u"R2", &RingSettings::R2, "--r2", "tube radius, in 1/128 of the ring's size", SliderRange{0, 127, 0.5}}
        .Shown("Tube radius", "How thick the tube is: its radius, in 1/128 of the ring's size"),
    SettingKey{u"Columns", &RingSettings::Columns, "--columns", "the cross-section", SettingValues::Section}
        .Shown("Section", "The shape of the tube's cross-section: a circle, or a polygon of 3 to 8 sides"),
    SettingKey{u"Twsit", &RingSettings::Twist, "--twist", "whole turns of the polygon along the ring",
               SliderRange{-8, 8, 1}}
        .Shown("Twist", "How many whole turns the polygonal section makes about the tube as it goes around the ring",
               true),
    SettingKey{u"Crystallized", &RingSettings::Crystallized, "--crystallized",
               "1 puts polygon points on the corners, 0 spreads them along the sides"}
        .Shown("Faceted", "Gathers the polygon's points on its corners so that each side is one flat facet; off, "
                          "the points spread along the sides",
               true),
};

// Calls visit with the key's field of settings (an int32_t, double or bool,
// const as settings is) and returns what it returns: the one place that
// tells the kinds apart.
template <typename Settings, typename Visit>
constexpr decltype(auto) VisitField(const SettingKey& key, Settings& settings, Visit&& visit) {
  switch (key.Rule) {
    case SettingRule::Integer: return visit(settings.*key.Integer);
    case SettingRule::FloatingPoint: return visit(settings.*key.FloatingPoint);
    case SettingRule::Boolean: break;
  }
  return visit(settings.*key.Boolean);
}
