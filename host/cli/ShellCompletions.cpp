/*
 * Turns the command line's CLI::App tree into completion scripts for bash, zsh and fish.
 * CommandsOf and OptionsOf first flatten each subcommand and its options into ShellCommand and
 * ShellOption records, with the help shortened and each value's Completion taken from
 * line.Completions. The three public functions then walk those records and write shell text. Each
 * shell has its own quoting helper and its own way of expressing a Completion (BashCompleting,
 * ZshAction, FishOffer), so every name and help string passes through the matching one. The
 * top-level options come from line.App itself and the commands from its subcommands.
 */
#include "host/cli/ShellCompletions.h"

#include <vector>

namespace {

// An option as the shells see it.
struct ShellOption {
  std::vector<std::string> Names;  // "-o", "--output"
  bool TakesValue = false;
  bool Repeatable = false;
  std::string ValueName;  // "OUT"
  std::string Help;
  Completion Value;
};

// A command with its options and what its argument (if it takes one) is.
struct ShellCommand {
  std::string Name;
  std::string Help;
  std::vector<ShellOption> Options;
  bool TakesArgument = false;
  bool ArgumentRequired = false;
  std::string ArgumentName;  // "SETTINGS.ini"
  Completion Argument;
};

// Help cut to what a completion menu shows: up to the first aside.
std::string Short(std::string help) {
  // Each cut applies to what the previous one left, and a cut that is not found (npos) keeps the
  // whole string. For example, "Write to OUT; see below: x" is unchanged by " (" and becomes
  // "Write to OUT" at "; ".
  for (const char* cut : {" (", "; ", ": "}) help = help.substr(0, help.find(cut));
  return help;
}

Completion CompletionOf(const CommandLine& line, const CLI::Option* option) {
  const auto found = line.Completions.find(option);
  // An option with no entry in line.Completions gets a default-constructed Completion.
  return found == line.Completions.end() ? Completion{} : found->second;
}

std::vector<ShellOption> OptionsOf(const CommandLine& line, const CLI::App& app) {
  std::vector<ShellOption> options;
  for (const CLI::Option* o : app.get_options()) {
    // Positionals are not offered as options; CommandsOf reads them as the command's argument
    // instead.
    if (o->get_positional()) continue;
    ShellOption option;
    for (const std::string& s : o->get_snames()) option.Names.push_back("-" + s);
    for (const std::string& l : o->get_lnames()) option.Names.push_back("--" + l);
    // A flag expects no items, so TakesValue stays false and no value completion is written for
    // it.
    option.TakesValue = o->get_items_expected_max() > 0;
    // An option that may appear more than once is marked with "*" in zsh, so it is not excluded
    // after its first use.
    option.Repeatable = o->get_expected_max() > 1;
    option.ValueName = ValueNameOf(*o);
    option.Help = Short(o->get_description());
    option.Value = CompletionOf(line, o);
    options.push_back(option);
  }
  return options;
}

std::vector<ShellCommand> CommandsOf(const CommandLine& line) {
  std::vector<ShellCommand> commands;
  // The predicate accepts every subcommand.
  for (const CLI::App* app : line.App.get_subcommands([](const CLI::App*) { return true; })) {
    ShellCommand command;
    command.Name = app->get_name();
    command.Help = Short(app->get_description());
    command.Options = OptionsOf(line, *app);
    // Every positional overwrites the argument fields, so with several positionals the last one
    // describes the argument.
    for (const CLI::Option* o : app->get_options())
      if (o->get_positional()) {
        command.TakesArgument = true;
        command.ArgumentRequired = o->get_required();
        command.ArgumentName = ValueNameOf(*o);
        command.Argument = CompletionOf(line, o);
      }
    commands.push_back(command);
  }
  return commands;
}

std::string Joined(const std::vector<std::string>& words, const std::string& between = " ") {
  std::string text;
  // The separator goes before a word only once text is non-empty, so {"a","b"} gives "a b".
  for (const std::string& w : words) text += (text.empty() ? "" : between) + w;
  return text;
}

// Text in single quotes for bash and zsh.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A quote closes the string, adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Text in single quotes for fish, which escapes within them.
std::string FishQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// Each of chars in text behind a backslash.
std::string Escaped(const std::string& text, const std::string& chars) {
  std::string escaped;
  for (char c : text) {
    if (chars.find(c) != std::string::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::vector<std::string> NamesOf(const std::vector<ShellOption>& options) {
  std::vector<std::string> names;
  for (const ShellOption& o : options) names.insert(names.end(), o.Names.begin(), o.Names.end());
  return names;
}

// bash: what fills COMPREPLY for a value or an argument.
std::string BashCompleting(const Completion& c) {
  switch (c.What) {
    // ":" is the shell's no-op: COMPREPLY stays empty and nothing is offered.
    case Completion::Kind::Nothing: return ":";
    case Completion::Kind::Files: return c.Extension.empty() ? "_filedir" : "_filedir " + Quoted(c.Extension);
    case Completion::Kind::Values: break;
  }
  // compgen -W keeps only the listed words that start with the current word $cur.
  return "COMPREPLY=($(compgen -W " + Quoted(Joined(c.Values)) + " -- \"$cur\"))";
}

// zsh: the action of an _arguments spec.
std::string ZshAction(const Completion& c) {
  switch (c.What) {
    // A single-space action makes zsh show the value's description while offering nothing.
    case Completion::Kind::Nothing: return " ";
    // The (-.) qualifier matches regular files, following symlinks, that end in the extension.
    case Completion::Kind::Files: return c.Extension.empty() ? "_files" : "_files -g \"*." + c.Extension + "(-.)\"";
    case Completion::Kind::Values: break;
  }
  return "(" + Joined(c.Values) + ")";
}

// fish: the arguments of complete that offer a value or an argument.
std::string FishOffer(const Completion& c) {
  switch (c.What) {
    case Completion::Kind::Nothing: return "-x";
    case Completion::Kind::Files:
      // -r -F requires a value and forces file completion; -k keeps the suffix helper's order.
      return c.Extension.empty() ? "-r -F" : "-x -k -a " + FishQuoted("(__fish_complete_suffix ." + c.Extension + ")");
    case Completion::Kind::Values: break;
  }
  return "-x -a " + FishQuoted(Joined(c.Values));
}

// Embedded in the header of each generated script.
constexpr const char* Written = "written from velorn's command line by its build: edit that, not this";

}  // namespace

std::string BashCompletion(const CommandLine& line) {
  const std::vector<ShellCommand> commands = CommandsOf(line);
  std::vector<std::string> names;
  for (const ShellCommand& c : commands) names.push_back(c.Name);
  std::string s = "# bash completion for velorn (with bash-completion's helpers), " + std::string(Written) + "\n";
  s += "_velorn() {\n";
  s += "    local cur prev words cword split\n";
  // With -s, "--opt=value" is split so that prev holds the option and cur the value, and split is
  // set.
  s += "    _init_completion -s || return\n";
  // Word 1 is either the command or a top-level option.
  s += "    if ((cword == 1)); then\n";
  s += "        if [[ $cur == -* ]]; then\n";
  s += "            COMPREPLY=($(compgen -W " + Quoted(Joined(NamesOf(OptionsOf(line, line.App)))) + " -- \"$cur\"))\n";
  s += "        else\n";
  s += "            COMPREPLY=($(compgen -W " + Quoted(Joined(names)) + " -- \"$cur\"))\n";
  s += "        fi\n";
  s += "        return\n";
  s += "    fi\n";
  s += "    # \"--\" ends the options: only the argument follows.\n";
  s += "    local i options=1\n";
  // Scans the words between the command and the cursor; a "--" there turns option completion off.
  s += "    for ((i = 2; i < cword; i++)); do [[ ${words[i]} == -- ]] && options=0; done\n";
  s += "    case ${words[1]} in\n";
  for (const ShellCommand& c : commands) {
    s += "        " + c.Name + ")\n";
    s += "            if ((options)); then\n";
    s += "                case $prev in\n";
    for (const ShellOption& o : c.Options)
      if (o.TakesValue) s += "                    " + Joined(o.Names, "|") + ") " + BashCompleting(o.Value) + "; return ;;\n";
    s += "                esac\n";
    // A split "--opt=value" whose option did not match above gets no completions.
    s += "                $split && return\n";
    const std::string offerOptions = "COMPREPLY=($(compgen -W " + Quoted(Joined(NamesOf(c.Options))) + " -- \"$cur\"))";
    // Options are offered only for a word starting with "-"; any other word, and every word after
    // "--", completes the argument.
    if (c.TakesArgument) {
      s += "                if [[ $cur == -* ]]; then " + offerOptions + "; return; fi\n";
      s += "            fi\n";
      s += "            " + BashCompleting(c.Argument) + "\n";
    } else {
      s += "                " + offerOptions + "\n";
      s += "            fi\n";
    }
    s += "            ;;\n";
  }
  s += "    esac\n";
  // The && chain registers the function only if its definition succeeded.
  s += "} &&\n";
  s += "    complete -F _velorn velorn\n";
  return s;
}

std::string ZshCompletion(const CommandLine& line) {
  // One _arguments spec for each option: '(-o --output)'{-o+,--output=}'[help]:OUT:_files'.
  const auto specs = [](const std::vector<ShellOption>& options, const std::string& indent) {
    std::string s;
    for (const ShellOption& o : options) {
      std::vector<std::string> forms;
      for (const std::string& name : o.Names)
        forms.push_back(name + (o.TakesValue ? (name.size() == 2 ? "+" : "=") : ""));
      std::string exclusion;
      // "(- : *)" excludes every option and argument once help or version has been given.
      if (o.Names[0] == "-h" || o.Names[0] == "--help" || o.Names[0] == "--version")
        exclusion = "(- : *)";  // nothing else follows help
      else if (o.Repeatable)
        exclusion = "*";
      else if (o.Names.size() > 1)
        exclusion = "(" + Joined(o.Names) + ")";
      s += " \\\n" + indent + (exclusion.empty() ? "" : Quoted(exclusion));
      // The brace form expands into one spec per name, and each shares the quoted exclusion and
      // description.
      s += forms.size() > 1 ? "{" + Joined(forms, ",") + "}" : forms[0];
      // The help text sits inside [ ], so any brackets in it are escaped.
      std::string rest = "[" + Escaped(o.Help, "[]") + "]";
      // Colons separate the message from the action, so a colon inside the value name is escaped.
      if (o.TakesValue) rest += ":" + Escaped(o.ValueName, ":") + ":" + ZshAction(o.Value);
      s += Quoted(rest);
    }
    return s;
  };
  std::string s = "#compdef velorn\n# zsh completion for velorn, " + std::string(Written) + "\n\n";
  s += "local curcontext=$curcontext state line ret=1\n";
  s += "typeset -A opt_args\n";
  // -C lets the ->command and ->argument actions set $state, which the case below acts on.
  s += "_arguments -C" + specs(OptionsOf(line, line.App), "  ") + " \\\n  '1:command:->command' \\\n";
  // The "*::" form narrows $words to what follows the command, so $words[1] below is the command's
  // name.
  s += "  '*::argument:->argument' && ret=0\n";
  s += "case $state in\n";
  s += "  command)\n";
  s += "    local -a commands=(\n";
  for (const ShellCommand& c : CommandsOf(line)) s += "      " + Quoted(c.Name + ":" + c.Help) + "\n";
  s += "    )\n";
  s += "    _describe -t commands 'velorn command' commands && ret=0\n";
  s += "    ;;\n";
  s += "  argument)\n";
  // Replaces the last two context fields so styles can target velorn-COMMAND.
  s += "    curcontext=${curcontext%:*:*}:velorn-$words[1]:\n";
  s += "    case $words[1] in\n";
  for (const ShellCommand& c : CommandsOf(line)) {
    s += "      " + c.Name + ")\n";
    s += "        _arguments -S" + specs(c.Options, "          ");  // -S: "--" ends the options
    // "1:" marks the argument as required and "1::" as optional.
    if (c.TakesArgument) s += " \\\n          " + Quoted((c.ArgumentRequired ? "1:" : "1::") + Escaped(c.ArgumentName, ":") + ":" + ZshAction(c.Argument));
    s += " && ret=0\n";
    s += "        ;;\n";
  }
  s += "    esac\n";
  s += "    ;;\n";
  s += "esac\n";
  s += "return ret\n";
  return s;
}

std::string FishCompletion(const CommandLine& line) {
  const auto options = [](const std::vector<ShellOption>& list, const std::string& condition) {
    std::string s;
    for (const ShellOption& o : list) {
      s += "complete -c velorn -n " + FishQuoted(condition);
      // A two-character name is short (-s o); anything longer is long (-l output), without its
      // dashes.
      for (const std::string& name : o.Names) s += (name.size() == 2 ? " -s " + name.substr(1) : " -l " + name.substr(2));
      if (o.TakesValue) s += " " + FishOffer(o.Value);
      s += " -d " + FishQuoted(o.Help) + "\n";
    }
    return s;
  };
  std::string s = "# fish completion for velorn, " + std::string(Written) + "\n";
  // File completion is off by default, so files are offered only where an offer asks for them.
  s += "complete -c velorn -f\n";
  // Top-level options are offered only before a command has been typed.
  s += options(OptionsOf(line, line.App), "__fish_use_subcommand");
  for (const ShellCommand& c : CommandsOf(line))
    s += "complete -c velorn -n __fish_use_subcommand -a " + c.Name + " -d " + FishQuoted(c.Help) + "\n";
  for (const ShellCommand& c : CommandsOf(line)) {
    const std::string condition = "__fish_seen_subcommand_from " + c.Name;
    s += options(c.Options, condition);
    // An argument with nothing to offer needs no line, because -f already offers nothing.
    if (c.TakesArgument && c.Argument.What != Completion::Kind::Nothing)
      s += "complete -c velorn -n " + FishQuoted(condition) + " " + FishOffer(c.Argument) + "\n";
  }
  return s;
}
