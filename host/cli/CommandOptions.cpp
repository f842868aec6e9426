/*
 * Builds the table of velorn's options once, one row for each option of a group of commands. Each
 * row holds a value name, a default text, help with a {default} mark, what a shell is offered, and
 * a setter lambda that turns one value's text into a field of Requests. Setting options come from
 * SettingKeys and go through SetFromOption, which hands VisitField an overload for each field
 * type. CommandOptions keeps the rows in a function-local static, so the lambdas outlive every
 * caller. HelpText and Label render a row for help and for messages.
 */
#include "host/cli/CommandOptions.h"

#include <cstdint>
#include <utility>

#include "host/cli/OptionValues.h"
#include "host/common/Failure.h"
#include "host/common/PeopleText.h"
#include "host/common/Utf16Text.h"
#include "host/mesh/Mesh.h"
#include "host/mesh/MeshFormats.h"
#include "host/mesh/Preview.h"
#include "host/module/ModuleLoader.h"
#include "host/setup/SettingTexts.h"
#include "host/setup/SettingsFile.h"
#include "settings/SettingKeys.h"

namespace {

// How messages name a command's settings-file argument.
constexpr const char* SettingsFileLabel = "the settings file";

// Converts an option's text into its setting.
void SetFromOption(const SettingKey& key, const std::string& text, RingSettings& s) {
  // An overload set for VisitField. An int field takes the full int32 range, a bool only 0 or 1
  // ("2" is refused, "1" becomes true), and a double any finite number.
  struct Set {
    const SettingKey& Key;
    const std::string& Text;
    void operator()(int32_t& v) const {
      // IntegerOption refuses anything outside INT32_MIN..INT32_MAX, so the cast cannot narrow.
      v = static_cast<int32_t>(IntegerOption(Key.Option, Text, INT32_MIN, INT32_MAX, OptionAccepts(Key)));
    }
    void operator()(double& v) const { v = NumberOption(Key.Option, Text); }
    void operator()(bool& v) const { v = IntegerOption(Key.Option, Text, 0, 1, OptionAccepts(Key)) != 0; }
  };
  VisitField(key, s, Set{key, text});
}

// The values a setting's option offers a shell: a boolean's two, or the
// values a key names (aspect rate 1: 65 by 17); none for plain numbers.
std::vector<std::string> OfferedValues(const SettingKey& key) {
  // Other keys give their named values as decimal text. A key with none gives an empty list, which
  // Offered turns into no completion.
  if (key.Rule == SettingRule::Boolean) return {"0", "1"};
  std::vector<std::string> values;
  for (const NamedValue& v : NamedValues(key)) values.push_back(std::to_string(v.Value));
  return values;
}

// The --up values, by axis.
constexpr std::pair<const char*, UpAxis> UpValues[] = {{"y", UpAxis::Y}, {"z", UpAxis::Z}};

// An empty extension offers any file.
Completion Files(std::string extension) { return {Completion::Kind::Files, std::move(extension), {}}; }
Completion Offered(std::vector<std::string> values) {
  // An empty list gives a default Completion (Kind::Nothing), so a plain-number option offers
  // nothing rather than an empty list of values.
  if (values.empty()) return {};
  return {Completion::Kind::Values, "", std::move(values)};
}

// The port numbers velorn view listens on.
constexpr int MaxPort = 65535;

// Rows go in the order each command lists its options, with the settings positional first.
std::vector<CommandOption> MakeOptions() {
  std::vector<CommandOption> rows;
  const std::string settingsHelp = "the settings file (anything readable: a pipe too; - for standard input)";
  // The settings file is required for run, check and dump, while view's has the default text "the
  // defaults".
  rows.push_back({{"run", "check", "dump"}, "settings", "SETTINGS.ini", "", settingsHelp, true, false, Files("ini"),
                  [](const std::string& t, Requests& r) { r.SettingsPath = t; }});
  rows.push_back({{"view"}, "settings", "SETTINGS.ini", "the defaults",
                  "the settings file to start from (default: {default}; - for standard input)", false, false,
                  Files("ini"), [](const std::string& t, Requests& r) { r.SettingsPath = t; }});
  const std::string module = ModuleFileName;
  // The completion extension is whatever follows the last dot of ModuleFileName. With no dot,
  // rfind gives npos, npos + 1 wraps to 0, and the whole name is offered as the extension.
  rows.push_back({{"name", "run", "dump", "view"}, "--module", "M", module + " beside velorn, else the installed one",
                  "the module to load (default: {default})", false, false, Files(module.substr(module.rfind('.') + 1)),
                  [](const std::string& t, Requests& r) { r.ModulePath = t; }});

  // A default-constructed RingSettings supplies each setting's default text for its help.
  const RingSettings defaults;
  // One row per setting key for the settings command. The lambda captures the key by reference, so
  // it points into SettingKeys rather than into a copy.
  for (const SettingKey& key : SettingKeys)
    rows.push_back({{"settings"}, key.Option, OptionValueName(key), SettingText(key, defaults, u'.'),
                    SettingHelp(key) + " (writes \"" + Utf16ToUtf8(key.Key) + "\"; default {default})", false, false,
                    Offered(OfferedValues(key)),
                    [&key](const std::string& t, Requests& r) { SetFromOption(key, t, r.Settings); }});
  // Unlike run's -o, the settings command's output is required and given once.
  rows.push_back({{"settings"}, "-o,--output", "FILE.ini", "", "the settings file to write (- for standard output)",
                  true, false, Files("ini"), [](const std::string& t, Requests& r) { r.SettingsOutput = t; }});

  std::vector<std::string> formats;
  for (const MeshFormat& f : MeshFormats()) formats.emplace_back(f.Extension);
  // Repeatable and completing any file, because each output's format comes from its extension and
  // RunCommand checks it.
  rows.push_back({{"run"}, "-o,--output", "OUT", "",
                  "a mesh file to write (repeatable), by its extension (" + MeshFormatNames() +
                      "); - for standard output, with --format",
                  false, true, Files(""), [](const std::string& t, Requests& r) { r.Run.Outputs.push_back(t); }});
  rows.push_back({{"run"}, "--format", "F", "", "the format of -o -: " + MeshFormatNames(), false, false,
                  Offered(formats), [](const std::string& t, Requests& r) { r.Run.Format = t; }});
  const std::string png(PreviewExtension);
  // The preview extension gives both the option name and the value name. With "png", that is --png
  // taking OUT.png.
  rows.push_back({{"run"}, "--" + png, "OUT." + png, "", "a preview picture to write", false, false, Files(png),
                  [](const std::string& t, Requests& r) { r.Run.Png = t; }});
  const std::string sizes = std::to_string(MinPreviewSize) + " to " + std::to_string(MaxPreviewSize);
  // The same range text appears in the help and in the refusal message, so the two cannot
  // disagree.
  rows.push_back({{"run"}, "--size", "PX", std::to_string(DefaultPreviewSize),
                  "the preview's width and height in pixels, " + sizes + " (default {default})", false, false, {},
                  [sizes](const std::string& t, Requests& r) {
                    r.Run.Size = static_cast<int>(
                        IntegerOption("--size", t, MinPreviewSize, MaxPreviewSize, "a size in pixels, " + sizes));
                  }});
  const std::string creases = NumberText(MinCreaseAngle) + " to " + NumberText(MaxCreaseAngle);
  rows.push_back({{"run"}, "--crease", "DEG", NumberText(DefaultCreaseAngle),
                  "degrees, " + creases + ": faces meeting more sharply keep a sharp edge (default {default})", false,
                  false, {}, [creases](const std::string& t, Requests& r) {
                    r.Run.Crease = NumberOption("--crease", t);
                    // Written as a negated range test, so any value outside it, NaN included, is
                    // refused.
                    if (!(*r.Run.Crease >= MinCreaseAngle && *r.Run.Crease <= MaxCreaseAngle))
                      throw UsageFailure("--crease accepts an angle in degrees from " + creases + ", not '" + t + "'");
                  }});
  std::string ups;
  // The default text lists each mesh format's own axis as "extension axis", joined by commas.
  for (const MeshFormat& f : MeshFormats())
    if (f.IsMesh) ups += std::string(ups.empty() ? "" : ", ") + std::string(f.Extension) + (f.Up == UpAxis::Y ? " y" : " z");
  std::vector<std::string> upNames;
  for (const auto& [name, axis] : UpValues) upNames.emplace_back(name);
  // The value name joins the two axis names with a bar: "y|z".
  rows.push_back({{"run"}, "--up", upNames[0] + "|" + upNames[1], ups,
                  "the up axis of the mesh files, " + upNames[0] + " or " + upNames[1] +
                      ": the ring lies flat across it (defaults: {default}; glTF is always Y-up, whatever --up says)",
                  false, false, Offered(upNames), [upNames](const std::string& t, Requests& r) {
                    // An exact, case-sensitive match, so "Y" is refused. Up stays empty when
                    // nothing matches, and that is what the throw tests.
                    for (const auto& [name, axis] : UpValues)
                      if (t == name) r.Run.Up = axis;
                    if (!r.Run.Up) throw UsageFailure("--up accepts " + upNames[0] + " or " + upNames[1] + ", not '" + t + "'");
                  }});
  rows.push_back({{"run"}, "--scale", "MM", NumberText(DefaultScale),
                  "millimetres per unit of the module's points, above 0 (default {default}); the mesh files say "
                  "millimetres where they can carry a unit, the grid (json) keeps the module's numbers",
                  false, false, {}, [](const std::string& t, Requests& r) {
                    r.Run.Scale = NumberOption("--scale", t);
                    // Greater than 0, so 0 and negatives are refused.
                    if (!(*r.Run.Scale > 0))
                      throw UsageFailure("--scale accepts millimetres per unit above 0, not '" + t + "'");
                  }});

  // The default text comes from DumpRequest{}, so the help states the struct's own initial value.
  rows.push_back({{"dump"}, "--fill", "BYTE", std::to_string(DumpRequest{}.Fill),
                  "the byte every buffer byte starts as, 0 to 255 (default {default})", false, false, {},
                  [](const std::string& t, Requests& r) { r.Dump.Fill = ByteOption("--fill", t); }});
  rows.push_back({{"dump"}, "--keep-mask", "FILE", "the fill",
                  "257 by 257 keep-mask bytes for the buffer (default: {default})", false, false, Files(""),
                  [](const std::string& t, Requests& r) { r.Dump.KeepMaskPath = t; }});
  rows.push_back({{"dump"}, "-o,--output", "BUFFER.bin", "", "the buffer file to write (- for standard output)", true,
                  false, Files(""), [](const std::string& t, Requests& r) { r.Dump.Output = t; }});

  const std::string ports = "0 to " + std::to_string(MaxPort);
  // The default text comes from ViewRequest{}.Port. 0 is accepted and asks for any free port.
  rows.push_back({{"view"}, "--port", "N", std::to_string(ViewRequest{}.Port),
                  "the port to listen on, " + ports + "; 0 takes any free one (default {default})", false, false, {},
                  [ports](const std::string& t, Requests& r) {
                    r.View.Port = static_cast<int>(IntegerOption("--port", t, 0, MaxPort, "a port number, " + ports));
                  }});
  rows.push_back({{"view"}, "--bind", "ADDRESS", ViewRequest{}.Bind,
                  "the address to listen on (default {default}: this machine only; another says so on start)", false,
                  false, {}, [](const std::string& t, Requests& r) { r.View.Bind = t; }});
  return rows;
}

}  // namespace

// Only the first {default} is replaced. "(default {default})" with Default "1" gives "(default
// 1)", an empty Default just removes the mark, and help without the mark comes back unchanged.
std::string CommandOption::HelpText() const {
  const std::string mark = "{default}";
  std::string text = Help;
  const size_t at = text.find(mark);
  if (at != std::string::npos) text.replace(at, mark.size(), Default);
  return text;
}

// Options use their first name and value name: "-o,--output" and "FILE.ini" give "-o FILE.ini". A
// name without a comma makes find return npos, and substr keeps the whole name.
std::string CommandOption::Label() const {
  return Positional() ? SettingsFileLabel : Names.substr(0, Names.find(',')) + " " + ValueName;
}

// Built on the first call, thread-safely by the language's rule for static locals, and shared by
// every caller after.
const std::vector<CommandOption>& CommandOptions() {
  static const std::vector<CommandOption> rows = MakeOptions();
  return rows;
}
