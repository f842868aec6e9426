// velorn's command line: each command's work is in a file of its own
// (RunCommand, DumpCommand, ...).
#include "host/cli/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "host/cli/CheckCommand.h"
#include "host/cli/OptionValues.h"
#include "host/cli/ViewCommand.h"
#include "host/common/ExitStatus.h"
#include "host/common/Failure.h"
#include "host/common/Nearest.h"
#include "host/common/PeopleText.h"
#include "host/files/OutputFile.h"
#include "host/mesh/Mesh.h"
#include "host/mesh/MeshFormats.h"
#include "host/mesh/Preview.h"
#include "host/module/ModuleLoader.h"
#include "host/setup/SettingTexts.h"
#include "host/setup/SettingsFile.h"
#include "settings/DecimalSeparator.h"
#include "host/common/Utf16Text.h"
#include "VelornVersion.h"

namespace {

// What help says after an argument a command cannot do without.
constexpr const char* RequiredLabel = "REQUIRED";

}  // namespace

std::string ValueNameOf(const CLI::Option& option) {
  const std::string text = option.get_option_text();
  return text.substr(0, text.find(' '));  // value names hold no blank
}

std::string CommandUsage(const CLI::App& command) {
  std::string usage = "velorn " + command.get_name();
  for (const CLI::Option* o : command.get_options()) {
    if (o == command.get_help_ptr()) continue;
    const std::string value = ValueNameOf(*o);
    std::string text = value;
    if (o->nonpositional()) {
      const std::string name = !o->get_snames().empty() ? "-" + o->get_snames()[0] : "--" + o->get_lnames()[0];
      text = value.empty() ? name : name + " " + value;
    }
    if (!o->get_required()) text = "[" + text + "]";
    if (o->get_items_expected_max() > 1) text += "...";
    usage += " " + text;
  }
  return usage;
}

namespace {

std::string CommandNames(const CLI::App& app) {
  std::string names;
  for (const CLI::App* c : app.get_subcommands({})) names += (names.empty() ? "" : ", ") + c->get_name();
  return names;
}

std::string UsageOf(const CLI::App& app, const std::string& command) {
  for (const CLI::App* c : app.get_subcommands({}))
    if (c->get_name() == command) return CommandUsage(*c);
  return "velorn COMMAND [OPTIONS], where COMMAND is one of " + CommandNames(app);
}

// A mistake on the command line: what is wrong, the command's usage, and
// where to read more, on one line.
Failure Mistake(const CLI::App& app, const std::string& command, const std::string& what) {
  const std::string help = command.empty() ? "velorn --help" : "velorn " + command + " --help";
  return UsageFailure(what + " (usage: " + UsageOf(app, command) + "; see " + help + ")");
}

// "; did you mean X?" for the known word nearest to word, or "".
std::string DidYouMean(const std::string& word, const std::vector<std::string>& known) {
  const std::string nearest = Nearest(word, known);
  return nearest.empty() ? "" : "; did you mean " + nearest + "?";
}

// What a command lacks: "the settings file SETTINGS.ini is missing".
std::string MissingArgument(const CLI::App& command) {
  for (const CLI::Option* o : command.get_options())
    if (o->get_required() && o->count() == 0) {
      return (o->get_positional() ? "the settings file " : o->get_name() + " ") + ValueNameOf(*o) + " is missing";
    }
  return "an argument is missing";
}

// Converts an option's text into its setting.
void SetFromOption(const SettingKey& key, const std::string& text, RingSettings& s) {
  struct Set {
    const SettingKey& Key;
    const std::string& Text;
    void operator()(int32_t& v) const {
      v = static_cast<int32_t>(IntegerOption(Key.Option, Text, INT32_MIN, INT32_MAX, OptionAccepts(Key)));
    }
    void operator()(double& v) const { v = NumberOption(Key.Option, Text); }
    void operator()(bool& v) const { v = IntegerOption(Key.Option, Text, 0, 1, OptionAccepts(Key)) != 0; }
  };
  VisitField(key, s, Set{key, text});
}

// The --up values, by axis.
constexpr std::pair<const char*, UpAxis> UpValues[] = {{"y", UpAxis::Y}, {"z", UpAxis::Z}};

// The values a setting's option offers a shell: a boolean's two, or the
// values a key names (aspect rate 1: 65 by 17); none for plain numbers.
std::vector<std::string> OfferedValues(const SettingKey& key) {
  if (key.Rule == SettingRule::Boolean) return {"0", "1"};
  std::vector<std::string> values;
  for (const NamedValue& v : NamedValues(key)) values.push_back(std::to_string(v.Value));
  return values;
}

// The exit codes as help prints them: every command's, or check's.
std::string ExitStatusText(const std::string& heading, bool check) {
  std::string text = heading + ":\n";
  for (const ExitStatus& status : ExitStatuses)
    text += "  " + std::to_string(status.Code) + "  " + (check ? status.CheckMeaning : status.Meaning) + "\n";
  return text;
}

// Standard output must have taken everything: a full disk is a failure too.
bool StandardOutputFlushed() {
  std::cout.flush();
  return std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout.good();
}

}  // namespace

CommandLine::CommandLine() : ModulePath(DefaultModulePath()) {
  App.allow_extras();
  App.set_version_flag("--version", "velorn " VELORN_VERSION);
  const auto files = [&](CLI::Option* option, std::string extension) {
    Completions[option] = {Completion::Kind::Files, std::move(extension), {}};
    return option;
  };
  const auto values = [&](CLI::Option* option, std::vector<std::string> offered) {
    if (!offered.empty()) Completions[option] = {Completion::Kind::Values, "", std::move(offered)};
    return option;
  };
  const std::string module = ModuleFileName;
  const std::string moduleHelp = "the module to load (default: " + module + " beside velorn, else the installed one)";
  const auto addModule = [&](CLI::App* command) {
    files(command->add_option("--module", ModulePath, moduleHelp)->option_text("M"), module.substr(module.rfind('.') + 1));
  };
  const auto addSettings = [&](CLI::App* command, std::string& path, const std::string& help, bool required) {
    CLI::Option* option = command->add_option("settings", path, help);
    option->option_text(required ? "SETTINGS.ini " + std::string(RequiredLabel) : "SETTINGS.ini");
    if (required) option->required();
    files(option, "ini");
  };
  const std::string settingsHelp = "the settings file (anything readable: a pipe too; - for standard input)";

  Name = App.add_subcommand("name", "print the module's display name");
  addModule(Name);

  Settings = App.add_subcommand("settings", "write a settings file as a host does");
  const RingSettings defaults;
  for (size_t k = 0; k < std::size(SettingKeys); ++k) {
    const SettingKey& key = SettingKeys[k];
    const std::string help = SettingHelp(key) + " (writes \"" + Utf16ToUtf8(key.Key) + "\"; default " +
                             SettingText(key, defaults, u'.') + ")";
    values(Settings->add_option(key.Option, SettingTexts[k], help)->option_text(OptionValueName(key)),
           OfferedValues(key));
  }
  files(Settings->add_option("-o,--output", SettingsOutput, "the settings file to write (- for standard output)")
            ->option_text("FILE.ini " + std::string(RequiredLabel))
            ->required(),
        "ini");

  Run = App.add_subcommand("run", "execute once and export the surface; without outputs, a summary");
  addSettings(Run, RunArgs.SettingsPath, settingsHelp, true);
  addModule(Run);
  files(Run->add_option("-o,--output", RunArgs.Outputs,
                        "a mesh file to write (repeatable), by its extension (" + MeshFormatNames() + ")" +
                            "; - for standard output, with --format")
            ->option_text("OUT")
            // One name for each -o, so that "--" still ends the options after one.
            ->allow_extra_args(false),
        "");
  std::vector<std::string> formats;
  for (const MeshFormat& f : MeshFormats()) formats.emplace_back(f.Extension);
  values(Run->add_option("--format", RunArgs.Format, "the format of -o -: " + MeshFormatNames())->option_text("F"),
         formats);
  files(Run->add_option("--png", RunArgs.Png, "a preview picture to write")->option_text("OUT.png"), "png");
  Run->add_option("--size", SizeText,
                  "the preview's width and height in pixels, 16 to " + std::to_string(MaxPreviewSize) + " (default 512)")
      ->option_text("PX");
  Run->add_option("--crease", CreaseText,
                  "degrees, 0 to " + NumberText(MaxCreaseAngle) + ": faces meeting more sharply keep a sharp edge (default " +
                      NumberText(DefaultCreaseAngle) + ")")
      ->option_text("DEG");
  std::string ups;
  for (const MeshFormat& f : MeshFormats())
    if (f.IsMesh) ups += std::string(ups.empty() ? "" : ", ") + std::string(f.Extension) + (f.Up == UpAxis::Y ? " y" : " z");
  std::vector<std::string> upNames;
  for (const auto& [name, axis] : UpValues) upNames.emplace_back(name);
  values(Run->add_option("--up", UpText,
                         "the up axis of the mesh files, " + upNames[0] + " or " + upNames[1] +
                             ": the ring lies flat across it (defaults: " + ups +
                             "; glTF is always Y-up, whatever --up says)")
             ->option_text(upNames[0] + "|" + upNames[1]),
         upNames);
  Run->add_option("--scale", ScaleText,
                  "millimetres per unit of the module's points, above 0 (default 1); the mesh files say "
                  "millimetres where they can carry a unit, the grid (json) keeps the module's numbers")
      ->option_text("MM");

  Check = App.add_subcommand("check", "what a settings file does, as the module reads it in this locale: each "
                                      "setting's text, the value used and why a default; keys it does not read; what "
                                      "the surface does that its files would not show");
  Check->footer(ExitStatusText("Exit status", true));
  addSettings(Check, CheckPath, settingsHelp, true);

  Dump = App.add_subcommand("dump", "execute once and write the whole host buffer");
  addSettings(Dump, DumpArgs.SettingsPath, settingsHelp, true);
  addModule(Dump);
  Dump->add_option("--fill", FillText, "the byte every buffer byte starts as, 0 to 255 (default 0)")
      ->option_text("BYTE");
  files(Dump->add_option("--keep-mask", DumpArgs.KeepMaskPath,
                         "257 by 257 keep-mask bytes for the buffer (default: the fill)")
            ->option_text("FILE"),
        "");
  files(Dump->add_option("-o,--output", DumpArgs.Output, "the buffer file to write (- for standard output)")
            ->option_text("BUFFER.bin " + std::string(RequiredLabel))
            ->required(),
        "");

  View = App.add_subcommand("view", "show the ring in a web browser, with a control for each setting");
  addSettings(View, ViewSettingsPath, "the settings file to start from (default: the defaults; - for standard input)",
              false);
  addModule(View);
  View->add_option("--port", PortText, "the port to listen on, 0 to 65535; 0 takes any free one (default 8128)")
      ->option_text("N");
  View->add_option("--bind", BindAddress,
                   "the address to listen on (default 127.0.0.1: this machine only; another says so on start)")
      ->option_text("ADDRESS");

  for (CLI::App* command : App.get_subcommands({})) command->allow_extras();
  // Set last: a command made later would take it as its own.
  App.footer(ExitStatusText("Exit status", false) + ExitStatusText("Exit status of check", true));
}

CLI::App* CommandLine::Given() {
  for (CLI::App* command : App.get_subcommands({}))
    if (command->parsed()) return command;
  return nullptr;
}

int CommandLine::Execute() {
  CLI::App* command = Given();
  const std::string name = command->get_name();
  for (const std::string& extra : command->remaining()) {
    if (extra == "--") continue;  // where options end
    if (extra.rfind('-', 0) != 0) throw Mistake(App, name, "unexpected argument " + extra);
    std::vector<std::string> options;
    for (const CLI::Option* o : command->get_options()) {
      for (const std::string& l : o->get_lnames()) options.push_back("--" + l);
      for (const std::string& s : o->get_snames()) options.push_back("-" + s);
    }
    throw Mistake(App, name, "unknown option " + extra + DidYouMean(extra.substr(0, extra.find('=')), options));
  }
  auto required = [&](const std::string& value, const std::string& what) {
    if (value.empty()) throw Mistake(App, name, what + " is missing");
  };

  if (command == Name) {
    const LoadedModule module(ModulePath);
    std::printf("%s\n", Printable(Utf16ToUtf8(module.Name())).c_str());
  } else if (command == Settings) {
    required(SettingsOutput, "-o FILE.ini");
    RingSettings settings;
    for (size_t k = 0; k < std::size(SettingKeys); ++k)
      if (Settings->get_option(SettingKeys[k].Option)->count() > 0)
        SetFromOption(SettingKeys[k], SettingTexts[k], settings);
    // Written with the separator of the user's locale, as the module reads it.
    WriteOutput(SettingsOutput, SettingsFileText(settings, QueryDecimalSeparator()));
    if (SettingsOutput != "-") std::printf("wrote %s\n", Printable(SettingsOutput).c_str());
  } else if (command == Run) {
    required(RunArgs.SettingsPath, "the settings file");
    RunArgs.ModulePath = ModulePath;
    if (Run->get_option("--size")->count() > 0)
      RunArgs.Size = static_cast<int>(IntegerOption("--size", SizeText, 16, MaxPreviewSize,
                                                    "a size in pixels, 16 to " + std::to_string(MaxPreviewSize)));
    if (Run->get_option("--crease")->count() > 0) {
      RunArgs.Crease = NumberOption("--crease", CreaseText);
      if (!(*RunArgs.Crease >= 0 && *RunArgs.Crease <= MaxCreaseAngle))
        throw UsageFailure("--crease accepts an angle in degrees from 0 to " + NumberText(MaxCreaseAngle) + ", not '" +
                           CreaseText + "'");
    }
    if (Run->get_option("--up")->count() > 0) {
      for (const auto& [upName, axis] : UpValues)
        if (UpText == upName) RunArgs.Up = axis;
      if (!RunArgs.Up)
        throw UsageFailure("--up accepts " + std::string(UpValues[0].first) + " or " + UpValues[1].first + ", not '" +
                           UpText + "'");
    }
    if (Run->get_option("--scale")->count() > 0) {
      RunArgs.Scale = NumberOption("--scale", ScaleText);
      if (!(*RunArgs.Scale > 0))
        throw UsageFailure("--scale accepts millimetres per unit above 0, not '" + ScaleText + "'");
    }
    RunCommand(RunArgs);
  } else if (command == Check) {
    required(CheckPath, "the settings file");
    return CheckCommand(CheckPath);
  } else if (command == Dump) {
    required(DumpArgs.SettingsPath, "the settings file");
    required(DumpArgs.Output, "-o BUFFER.bin");
    DumpArgs.ModulePath = ModulePath;
    if (Dump->get_option("--fill")->count() > 0) DumpArgs.Fill = ByteOption("--fill", FillText);
    DumpCommand(DumpArgs);
  } else if (command == View) {
    int port = 8128;
    if (View->get_option("--port")->count() > 0)
      port = static_cast<int>(IntegerOption("--port", PortText, 0, 65535, "a port number, 0 to 65535"));
    ViewCommand(ModulePath, ViewSettingsPath, BindAddress, port);
  }
  return ExitDone.Code;
}

int VelornMain(int argc, char** argv) {
  CommandLine line;
  CLI::App& app = line.App;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s; see velorn --help\n", UsageOf(app, "").c_str());
    return UsageExitCode;
  }
  const std::string first = argv[1];
  const bool known = first == "-h" || first == "--help" || first == "--version";
  CLI::App* command = nullptr;
  for (CLI::App* c : app.get_subcommands({}))
    if (c->check_name(first)) command = c;
  int code = ExitDone.Code;
  try {
    if (command == nullptr && !known) {
      std::vector<std::string> names;
      for (const CLI::App* c : app.get_subcommands({})) names.push_back(c->get_name());
      names.insert(names.end(), {"--help", "--version"});
      throw Mistake(app, "", (first.rfind('-', 0) == 0 ? "unknown option " : "unknown command ") + first +
                            DidYouMean(first, names));
    }
    try {
      app.parse(argc, argv);
    } catch (const CLI::Success& e) {
      code = app.exit(e);
      if (StandardOutputFlushed()) return code;
      std::fprintf(stderr, "velorn: standard output: %s\n", std::strerror(errno));
      return ExitFailed.Code;
    } catch (const CLI::RequiredError& e) {
      throw Mistake(app, command->get_name(), MissingArgument(*command));
    } catch (const CLI::ParseError& e) {
      throw Mistake(app, command != nullptr ? command->get_name() : "", e.what());
    }
    code = line.Execute();
  } catch (const Failure& f) {
    std::fprintf(stderr, "velorn: %s\n", Printable(f.Message).c_str());
    return f.ExitCode;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velorn: %s\n", Printable(e.what()).c_str());
    return ExitFailed.Code;
  }
  if (!StandardOutputFlushed()) {
    std::fprintf(stderr, "velorn: standard output: %s\n", std::strerror(errno));
    // For check, 1 says "findings": a report that could not be written is not one.
    return line.Given() == line.Check ? CheckUnreadable : ExitFailed.Code;
  }
  return code;
}
