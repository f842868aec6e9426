// The test host's command line: its commands and options (CLI11), what a
// shell offers for each value, and running the command given. velorn's
// main, its manual page and its shell completions all come from here.
#pragma once

#include <CLI/CLI.hpp>

#include <map>
#include <string>
#include <vector>

#include "host/cli/DumpCommand.h"
#include "host/cli/RunCommand.h"
#include "settings/SettingKeys.h"

// What a shell offers for an option's value or a command's argument.
struct Completion {
  enum class Kind { Nothing, Files, Values };
  Kind What = Kind::Nothing;
  std::string Extension;            // Files: only those with it (and folders), "" for any
  std::vector<std::string> Values;  // Values: exactly these
};

// Every option is taken as text and converted by CommandLine.cpp, so that
// each message names the option and what it accepts.
struct CommandLine {
  CommandLine();

  CLI::App App{"The Velorn test host: runs the plug-in module as a host application does.", "velorn"};
  // What a shell completes for each option that takes a value (positionals
  // included); an option not named here takes a value with nothing to offer.
  std::map<const CLI::Option*, Completion> Completions;

  std::string ModulePath;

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

  // The command that was given, or null.
  CLI::App* Given();
  // Runs the command given; returns its exit code. Throws a Failure.
  int Execute();
};

// An option's value name as its help shows it, without the help's
// REQUIRED: "SETTINGS.ini", "OUT", "y|z".
std::string ValueNameOf(const CLI::Option& option);

// A command's usage, from its options as defined: "velorn run SETTINGS.ini
// [--module M] [-o OUT]... ..."; arguments and options that may be left out
// in brackets, repeatable ones followed by "...". The usage messages and
// the README quote it.
std::string CommandUsage(const CLI::App& command);

// velorn: parses the arguments, runs the command and returns the exit
// code, having said what went wrong on stderr.
int VelornMain(int argc, char** argv);
