// velorn's command line: the commands, their options made from the option
// table, and each command's work in a file of its own (RunCommand,
// DumpCommand, ...).
#include "host/cli/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "host/cli/CheckCommand.h"
#include "host/cli/ViewCommand.h"
#include "host/common/ExitStatus.h"
#include "host/common/Failure.h"
#include "host/common/Nearest.h"
#include "host/common/PeopleText.h"
#include "host/files/OutputFile.h"
#include "host/common/Utf16Text.h"
#include "host/module/ModuleLoader.h"
#include "host/setup/SettingsFile.h"
#include "settings/DecimalSeparator.h"
#include "VelornVersion.h"

namespace {

// What help says after an argument a command cannot do without.
constexpr const char* RequiredLabel = "REQUIRED";

}  // namespace

// The constructor sets the option text to the value name, followed by the required label when
// needed, so the part before the first blank is the value name alone.
std::string ValueNameOf(const CLI::Option& option) {
  const std::string text = option.get_option_text();
  return text.substr(0, text.find(' '));  // value names hold no blank
}

// Builds a one-line synopsis from the command's options in their order. A named option shows its
// first short name if it has one, otherwise its first long name, followed by the value name.
// Optional ones are bracketed, and ones that take several values end in "...".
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
  // When Nearest gives an empty string, no suggestion is appended.
  const std::string nearest = Nearest(word, known);
  return nearest.empty() ? "" : "; did you mean " + nearest + "?";
}

// What a command lacks: "the settings file SETTINGS.ini is missing".
std::string MissingArgument(const CommandLine& line, const CLI::App* command) {
  // Reports the first required option of this command that received nothing, in the order the
  // constructor bound them; a positional option is named by its label.
  for (const CommandLine::Bound& b : line.Options)
    if (b.Command == command && b.Row->Required && b.Option->count() == 0)
      return (b.Row->Positional() ? b.Row->Label() : b.Option->get_name()) + " " + b.Row->ValueName + " is missing";
  return "an argument is missing";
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
  // Flushes the C++ stream into the C stream and then the C stream itself; a failed write shows as
  // a nonzero fflush result or the error flag.
  std::cout.flush();
  return std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout.good();
}

// velorn's commands, in the order help lists them: what each does and how
// it runs its request.
struct CommandRow {
  const char* Name;
  const char* Help;
  bool CheckStatus;  // its help ends with check's exit codes
  // Each Execute reads from the one shared Requests that CommandLine::Execute filled from the
  // given options.
  int (*Execute)(Requests& request);
};

int ExecuteName(Requests& r) {
  const LoadedModule module(r.ModulePath);
  // The module's display name comes back as UTF-16 and is converted and escaped before printing.
  std::printf("%s\n", Printable(Utf16ToUtf8(module.Name())).c_str());
  return ExitDone.Code;
}

int ExecuteSettings(Requests& r) {
  // Written with the separator of the user's locale, as the module reads it.
  WriteOutput(r.SettingsOutput, SettingsFileText(r.Settings, QueryDecimalSeparator()));
  if (r.SettingsOutput != "-") std::printf("wrote %s\n", Printable(r.SettingsOutput).c_str());
  return ExitDone.Code;
}

int ExecuteRun(Requests& r) {
  r.Run.ModulePath = r.ModulePath;
  r.Run.SettingsPath = r.SettingsPath;
  RunCommand(r.Run);
  return ExitDone.Code;
}

// Returns check's own status, CheckClean or CheckFindings, rather than ExitDone.
int ExecuteCheck(Requests& r) { return CheckCommand(r.SettingsPath); }

int ExecuteDump(Requests& r) {
  r.Dump.ModulePath = r.ModulePath;
  r.Dump.SettingsPath = r.SettingsPath;
  DumpCommand(r.Dump);
  return ExitDone.Code;
}

int ExecuteView(Requests& r) {
  ViewCommand(r.ModulePath, r.SettingsPath, r.View.Bind, r.View.Port);
  return ExitDone.Code;
}

// The constructor adds the commands in this order, which is also the order help lists them.
const CommandRow Commands[] = {
    {"name", "print the module's display name", false, ExecuteName},
    {"settings", "write a settings file as a host does", false, ExecuteSettings},
    {"run", "execute once and export the surface; without outputs, a summary", false, ExecuteRun},
    {"check",
     "what a settings file does, as the module reads it in this locale: each setting's text, the value used and why a "
     "default; keys it does not read; what the surface does that its files would not show",
     true, ExecuteCheck},
    {"dump", "execute once and write the whole host buffer", false, ExecuteDump},
    {"view", "show the ring in a web browser, with a control for each setting", false, ExecuteView},
};

const CommandRow& RowOf(const CLI::App& command) {
  for (const CommandRow& row : Commands)
    if (command.get_name() == row.Name) return row;
  // Reached only for a command that is not in Commands; the constructor makes every subcommand
  // from this table.
  throw Failure("no command " + command.get_name());
}

}  // namespace

// Adds one subcommand per row of Commands and binds to it every option row whose Commands list
// names it. Each binding stores the values the parser fills, in Text or Texts. Extras are allowed
// on the app and on each command, so stray words reach Execute and become usage mistakes with a
// suggestion.
CommandLine::CommandLine() {
  Request.ModulePath = DefaultModulePath();
  App.allow_extras();
  App.set_version_flag("--version", "velorn " VELORN_VERSION);
  for (const CommandRow& c : Commands) {
    CLI::App* command = App.add_subcommand(c.Name, c.Help);
    if (c.CheckStatus) command->footer(ExitStatusText("Exit status", true));
    for (const CommandOption& row : CommandOptions()) {
      if (std::find(row.Commands.begin(), row.Commands.end(), c.Name) == row.Commands.end()) continue;
      Bound& bound = Options.emplace_back();
      bound.Row = &row;
      bound.Command = command;
      bound.Option = row.Repeatable ? command->add_option(row.Names, bound.Texts, row.HelpText())
                                    : command->add_option(row.Names, bound.Text, row.HelpText());
      bound.Option->option_text(row.Required ? row.ValueName + " " + RequiredLabel : row.ValueName);
      if (row.Required) bound.Option->required();
      // One value for each use of a repeatable option, so that "--" still ends
      // the options after one.
      if (row.Repeatable) bound.Option->allow_extra_args(false);
      // Completions holds only the options that offer something.
      if (row.Offers.What != Completion::Kind::Nothing) Completions[bound.Option] = row.Offers;
    }
    command->allow_extras();
  }
  // Set last: a command made later would take it as its own.
  App.footer(ExitStatusText("Exit status", false) + ExitStatusText("Exit status of check", true));
}

// The subcommand the parser matched, or null before parsing or when none was given.
CLI::App* CommandLine::Given() {
  for (CLI::App* command : App.get_subcommands({}))
    if (command->parsed()) return command;
  return nullptr;
}

int CommandLine::Execute() {
  CLI::App* command = Given();
  const std::string name = command->get_name();
  // A bare "--" is skipped and a word without a leading dash is an unexpected argument. Anything
  // else is an unknown option, and its part before '=' is compared with every long and short name
  // of this command.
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
  // A required single-value option given as an empty string fails here as missing.
  for (const Bound& b : Options)
    if (b.Command == command && b.Row->Required && !b.Row->Repeatable && b.Text.empty())
      throw Mistake(App, name, b.Row->Label() + " is missing");
  // Bindings are applied in the order the constructor made them, and a repeatable option's values
  // in the order they were given.
  for (const Bound& b : Options) {
    if (b.Command != command || b.Option->count() == 0) continue;
    if (b.Row->Repeatable) {
      for (const std::string& text : b.Texts) b.Row->Set(text, Request);
    } else {
      b.Row->Set(b.Text, Request);
    }
  }
  return RowOf(*command).Execute(Request);
}

int VelornMain(int argc, char** argv) {
  CommandLine line;
  CLI::App& app = line.App;
  // With no command at all, only the one-line usage goes to standard error.
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s; see velorn --help\n", UsageOf(app, "").c_str());
    return UsageExitCode;
  }
  const std::string first = argv[1];
  // These first words are not commands but are handled by the app itself.
  const bool known = first == "-h" || first == "--help" || first == "--version";
  CLI::App* command = nullptr;
  for (CLI::App* c : app.get_subcommands({}))
    if (c->check_name(first)) command = c;
  int code = ExitDone.Code;
  try {
    // An unknown first word is reported before parsing, and the suggestion draws on the command
    // names and the two top-level options.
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
      // Help and version end parsing with CLI::Success; exit prints them, and they must still
      // reach standard output to count as done.
      code = app.exit(e);
      if (StandardOutputFlushed()) return code;
      std::fprintf(stderr, "velorn: standard output: %s\n", std::strerror(errno));
      return ExitFailed.Code;
    } catch (const CLI::RequiredError& e) {
      // A missing required argument is reported by its value name rather than in the library's own
      // message.
      throw Mistake(app, command->get_name(), MissingArgument(line, command));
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
  // Checked after the command has run, since its output may have sat in a buffer until now.
  if (!StandardOutputFlushed()) {
    std::fprintf(stderr, "velorn: standard output: %s\n", std::strerror(errno));
    // For check, 1 says "findings": a report that could not be written is not one.
    const CLI::App* given = line.Given();
    return given != nullptr && RowOf(*given).Execute == ExecuteCheck ? CheckUnreadable : ExitFailed.Code;
  }
  return code;
}
