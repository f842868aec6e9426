// velorn's options, one row each, in the settings table's style: the
// commands that take it, its names, the name of its value, its default, its
// help, what a shell offers for its value, and the request field it sets
// through its parser. The CLI11 app, the usage lines, the help (hence the
// manual page), the shells' completions and each command's request are all
// made from these rows; a new option is one row.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/cli/DumpCommand.h"
#include "host/cli/RunCommand.h"
#include "host/cli/ViewCommand.h"
#include "uCSType/RingSettings.h"

// What a shell offers for an option's value or a command's argument.
struct Completion {
  enum class Kind { Nothing, Files, Values };
  Kind What = Kind::Nothing;
  std::string Extension;            // Files: only those with it (and folders), "" for any
  std::vector<std::string> Values;  // Values: exactly these
};

// What the options fill in: the request of the command given.
struct Requests {
  std::string ModulePath;
  std::string SettingsPath;  // the settings file a command reads
  RingSettings Settings;     // velorn settings: the defaults, with each option given
  std::string SettingsOutput;
  RunRequest Run;
  DumpRequest Dump;
  ViewRequest View;
};

struct CommandOption {
  std::vector<std::string> Commands;  // the commands that take it
  std::string Names;                  // as CLI11 takes them: "-o,--output"; an argument's own name
  std::string ValueName;              // "OUT"
  std::string Default;                // as help states it, in place of {default}; "" for none
  std::string Help;
  bool Required = false;
  bool Repeatable = false;
  Completion Offers;
  // Sets the request field from one value given; throws a usage Failure
  // that names the option and what it accepts.
  std::function<void(const std::string& text, Requests& requests)> Set;

  bool Positional() const { return Names.front() != '-'; }
  // The help with the default in its place.
  std::string HelpText() const;
  // How a message names it: "the settings file", "-o FILE.ini".
  std::string Label() const;
};

// Every option, in the order each command lists its own.
const std::vector<CommandOption>& CommandOptions();
