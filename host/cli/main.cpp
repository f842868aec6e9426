// velorn: the test host. Loads a Velorn module as a host application does,
// runs it on a settings file and turns the result into files and pictures.
// This file is the command line; each command's work is in a file of its
// own (RunCommand, DumpCommand, ...).
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "host/cli/CheckCommand.h"
#include "host/cli/DumpCommand.h"
#include "host/common/Failure.h"
#include "host/common/Nearest.h"
#include "host/common/PeopleText.h"
#include "host/mesh/Mesh.h"
#include "host/mesh/MeshFormats.h"
#include "host/module/ModuleLoader.h"
#include "host/cli/OptionValues.h"
#include "host/files/OutputFile.h"
#include "host/mesh/Preview.h"
#include "host/cli/RunCommand.h"
#include "host/setup/SettingTexts.h"
#include "host/setup/SettingsFile.h"
#include "host/cli/ViewCommand.h"
#include "settings/DecimalSeparator.h"
#include "settings/SettingKeys.h"
#include "settings/Utf16.h"
#include "VelornVersion.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The options of velorn settings, one for each key: "[--type N] ...".
std::string SettingOptionsUsage() {
  std::string usage;
  for (const SettingKey& key : SettingKeys) usage += "[" + std::string(key.Option) + " " + OptionValueName(key) + "] ";
  return usage;
}

// Each command's usage, as the usage messages quote it.
struct Usage {
  const char* Command;
  std::string Text;
};
const Usage Usages[] = {
    {"name", "velorn name [--module M]"},
    {"settings", "velorn settings " + SettingOptionsUsage() + "-o FILE.ini"},
    {"run", "velorn run SETTINGS.ini [--module M] [-o OUT]... [--format F] [--png OUT.png [--size PX]] [--crease DEG]"},
    {"check", "velorn check SETTINGS.ini"},
    {"dump", "velorn dump SETTINGS.ini [--module M] [--fill BYTE] [--keep-mask FILE] -o BUFFER.bin"},
    {"view", "velorn view [SETTINGS.ini] [--module M] [--port N] [--bind ADDRESS]"},
};

std::string CommandNames() {
  std::string names;
  for (const Usage& u : Usages) names += (names.empty() ? "" : ", ") + std::string(u.Command);
  return names;
}

std::string UsageOf(const std::string& command) {
  for (const Usage& u : Usages)
    if (command == u.Command) return u.Text;
  return "velorn COMMAND [OPTIONS], where COMMAND is one of " + CommandNames();
}

// A mistake on the command line: what is wrong, the command's usage, and
// where to read more, on one line.
Failure Mistake(const std::string& command, const std::string& what) {
  const std::string help = command.empty() ? "velorn --help" : "velorn " + command + " --help";
  return UsageFailure(what + " (usage: " + UsageOf(command) + "; see " + help + ")");
}

// "; did you mean X?" for the known word nearest to word, or "".
std::string DidYouMean(const std::string& word, const std::vector<std::string>& known) {
  const std::string nearest = Nearest(word, known);
  return nearest.empty() ? "" : "; did you mean " + nearest + "?";
}

// What help says after an argument a command cannot do without.
constexpr const char* RequiredLabel = "REQUIRED";

// What a command lacks: "the settings file SETTINGS.ini is missing".
std::string MissingArgument(const CLI::App& command) {
  for (const CLI::Option* o : command.get_options())
    if (o->get_required() && o->count() == 0) {
      std::string text = o->get_option_text();
      text = text.substr(0, text.rfind(' '));
      return (o->get_positional() ? "the settings file " : o->get_name() + " ") + text + " is missing";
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

// Every option is taken as text and converted by this file, so that each
// message names the option and what it accepts.
struct CommandLine {
  CLI::App App{"The Velorn test host: runs the plug-in module as a host application does.", "velorn"};
  std::string ModulePath = DefaultModulePath();

  CLI::App* Name = nullptr;

  CLI::App* Settings = nullptr;
  std::string SettingTexts[std::size(SettingKeys)];
  std::string SettingsOutput;

  CLI::App* Run = nullptr;
  RunRequest RunArgs;
  std::string SizeText, CreaseText, UpText, ScaleText;

  CLI::App* Check = nullptr;
  std::string CheckPath;

  CLI::App* Dump = nullptr;
  DumpRequest DumpArgs;
  std::string FillText;

  CLI::App* View = nullptr;
  std::string ViewSettingsPath, PortText, BindAddress = "127.0.0.1";

  CommandLine() {
    App.allow_extras();
    App.set_version_flag("--version", "velorn " VELORN_VERSION);
    const std::string moduleHelp = "the module to load (default: Velorn.qdx beside velorn, else the installed one)";
    const auto addModule = [&](CLI::App* command) {
      command->add_option("--module", ModulePath, moduleHelp)->option_text("M");
    };

    Name = App.add_subcommand("name", "print the module's display name");
    addModule(Name);

    Settings = App.add_subcommand("settings", "write a settings file as a host does");
    const RingSettings defaults;
    for (size_t k = 0; k < std::size(SettingKeys); ++k) {
      const SettingKey& key = SettingKeys[k];
      const std::string help = SettingHelp(key) + " (writes \"" + Utf16ToUtf8(key.Key) + "\"; default " +
                               SettingText(key, defaults, u'.') + ")";
      Settings->add_option(key.Option, SettingTexts[k], help)->option_text(OptionValueName(key));
    }
    Settings->add_option("-o,--output", SettingsOutput, "the settings file to write (- for standard output)")
        ->option_text("FILE.ini " + std::string(RequiredLabel))
        ->required();

    Run = App.add_subcommand("run", "execute once and export the surface; without outputs, a summary");
    Run->add_option("settings", RunArgs.SettingsPath, "the settings file (anything readable: a pipe too; - for standard input)")
        ->option_text("SETTINGS.ini " + std::string(RequiredLabel))
        ->required();
    addModule(Run);
    Run->add_option("-o,--output", RunArgs.Outputs,
                    "a mesh file to write (repeatable), by its extension (" + MeshFormatNames() + ")" +
                        "; - for standard output, with --format")
        ->option_text("OUT");
    Run->add_option("--format", RunArgs.Format, "the format of -o -: " + MeshFormatNames())->option_text("F");
    Run->add_option("--png", RunArgs.Png, "a preview picture to write")->option_text("OUT.png");
    Run->add_option("--size", SizeText,
                    "the preview's width and height in pixels, 16 to " + std::to_string(MaxPreviewSize) + " (default 512)")
        ->option_text("PX");
    Run->add_option("--crease", CreaseText,
                    "degrees, 0 to 180: faces meeting more sharply keep a sharp edge (default " +
                        NumberText(DefaultCreaseAngle) + ")")
        ->option_text("DEG");
    std::string ups;
    for (const MeshFormat& f : MeshFormats())
      if (f.IsMesh) ups += std::string(ups.empty() ? "" : ", ") + std::string(f.Extension) + (f.Up == UpAxis::Y ? " y" : " z");
    Run->add_option("--up", UpText,
                    "the up axis of the mesh files, y or z: the ring lies flat across it (defaults: " + ups +
                        "; glTF is always Y-up, whatever --up says)")
        ->option_text("y|z");
    Run->add_option("--scale", ScaleText,
                    "millimetres per unit of the module's points, above 0 (default 1); the mesh files say "
                    "millimetres where they can carry a unit, the grid (json) keeps the module's numbers")
        ->option_text("MM");

    Check = App.add_subcommand("check", "what a settings file does, as the module reads it in this locale: each "
                                        "setting's text, the value used and why a default; keys it does not read; what the surface "
                                        "does that its files would not show. "
                                        "Exit " + std::to_string(CheckClean) + " when every key present was used and "
                                        "the surface is sound, " +
                                        std::to_string(CheckFindings) + " with findings, " +
                                        std::to_string(CheckUnreadable) + " when the file cannot be read or on a "
                                        "usage mistake");
    Check->add_option("settings", CheckPath, "the settings file (anything readable: a pipe too; - for standard input)")
        ->option_text("SETTINGS.ini " + std::string(RequiredLabel))
        ->required();

    Dump = App.add_subcommand("dump", "execute once and write the whole host buffer");
    Dump->add_option("settings", DumpArgs.SettingsPath, "the settings file (anything readable: a pipe too; - for standard input)")
        ->option_text("SETTINGS.ini " + std::string(RequiredLabel))
        ->required();
    addModule(Dump);
    Dump->add_option("--fill", FillText, "the byte every buffer byte starts as, 0 to 255 (default 0)")
        ->option_text("BYTE");
    Dump->add_option("--keep-mask", DumpArgs.KeepMaskPath,
                     "257 by 257 keep-mask bytes for the buffer (default: the fill)")
        ->option_text("FILE");
    Dump->add_option("-o,--output", DumpArgs.Output, "the buffer file to write (- for standard output)")
        ->option_text("BUFFER.bin " + std::string(RequiredLabel))
        ->required();

    View = App.add_subcommand("view", "show the ring in a web browser, with a control for each setting");
    View->add_option("settings", ViewSettingsPath, "the settings file to start from (default: the defaults; - for standard input)")
        ->option_text("SETTINGS.ini");
    addModule(View);
    View->add_option("--port", PortText, "the port to listen on, 0 to 65535; 0 takes any free one (default 8128)")
        ->option_text("N");
    View->add_option("--bind", BindAddress,
                     "the address to listen on (default 127.0.0.1: this machine only; another says so on start)")
        ->option_text("ADDRESS");

    for (CLI::App* command : App.get_subcommands({})) command->allow_extras();
  }

  // The command that was given, or null.
  CLI::App* Given() {
    for (CLI::App* command : App.get_subcommands({}))
      if (command->parsed()) return command;
    return nullptr;
  }

  // Runs the command given; returns its exit code. Throws a Failure.
  int Execute() {
    CLI::App* command = Given();
    const std::string name = command->get_name();
    for (const std::string& extra : command->remaining()) {
      if (extra == "--") continue;  // where options end
      if (extra.rfind('-', 0) != 0) throw Mistake(name, "unexpected argument " + extra);
      std::vector<std::string> options;
      for (const CLI::Option* o : command->get_options()) {
        for (const std::string& l : o->get_lnames()) options.push_back("--" + l);
        for (const std::string& s : o->get_snames()) options.push_back("-" + s);
      }
      throw Mistake(name, "unknown option " + extra + DidYouMean(extra.substr(0, extra.find('=')), options));
    }
    auto required = [&](const std::string& value, const std::string& what) {
      if (value.empty()) throw Mistake(name, what + " is missing");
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
        if (!(*RunArgs.Crease >= 0 && *RunArgs.Crease <= 180))
          throw UsageFailure("--crease accepts an angle in degrees from 0 to 180, not '" + CreaseText + "'");
      }
      if (Run->get_option("--up")->count() > 0) {
        if (UpText != "y" && UpText != "z") throw UsageFailure("--up accepts y or z, not '" + UpText + "'");
        RunArgs.Up = UpText == "y" ? UpAxis::Y : UpAxis::Z;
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
    return 0;
  }
};

// Standard output must have taken everything: a full disk is a failure too.
bool StandardOutputFlushed() {
  std::cout.flush();
  return std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout.good();
}

int Main(int argc, char** argv) {
  CommandLine line;
  CLI::App& app = line.App;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s; see velorn --help\n", UsageOf("").c_str());
    return 2;
  }
  const std::string first = argv[1];
  const bool known = first == "-h" || first == "--help" || first == "--version";
  CLI::App* command = nullptr;
  for (CLI::App* c : app.get_subcommands({}))
    if (c->check_name(first)) command = c;
  int code = 0;
  try {
    if (command == nullptr && !known) {
      std::vector<std::string> names;
      for (const Usage& u : Usages) names.push_back(u.Command);
      names.insert(names.end(), {"--help", "--version"});
      throw Mistake("", (first.rfind('-', 0) == 0 ? "unknown option " : "unknown command ") + first +
                            DidYouMean(first, names));
    }
    try {
      app.parse(argc, argv);
    } catch (const CLI::Success& e) {
      code = app.exit(e);
      if (StandardOutputFlushed()) return code;
      std::fprintf(stderr, "velorn: standard output: %s\n", std::strerror(errno));
      return 1;
    } catch (const CLI::RequiredError& e) {
      throw Mistake(command->get_name(), MissingArgument(*command));
    } catch (const CLI::ParseError& e) {
      throw Mistake(command != nullptr ? command->get_name() : "", e.what());
    }
    code = line.Execute();
  } catch (const Failure& f) {
    std::fprintf(stderr, "velorn: %s\n", Printable(f.Message).c_str());
    return f.ExitCode;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velorn: %s\n", Printable(e.what()).c_str());
    return 1;
  }
  if (!StandardOutputFlushed()) {
    std::fprintf(stderr, "velorn: standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return code;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> args;
  for (int k = 0; k < argc; ++k) args.push_back(Utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[k])));
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  return Main(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return Main(argc, argv); }
#endif
