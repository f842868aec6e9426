// The test host's command line: its commands, and their options from the
// option table (CommandOptions.h) as CLI11 parses them, what a shell offers
// for each value, and running the command given. velorn's main, its manual
// page and its shell completions all come from here.
#pragma once

#include <CLI/CLI.hpp>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host/cli/CommandOptions.h"

// Every option is taken as text and converted by its row's parser, so that
// each message names the option and what it accepts.
struct CommandLine {
  CommandLine();

  CLI::App App{"The Velorn test host: runs the plug-in module as a host application does.", "velorn"};
  // What a shell completes for each option that takes a value (positionals
  // included); an option not named here takes a value with nothing to offer.
  std::map<const CLI::Option*, Completion> Completions;

  // A row of the option table as one command's option, with the text CLI11
  // fills in (Texts for a repeatable one).
  struct Bound {
    const CommandOption* Row = nullptr;
    CLI::App* Command = nullptr;
    CLI::Option* Option = nullptr;
    std::string Text;
    std::vector<std::string> Texts;
  };
  std::deque<Bound> Options;
  // What the options given make of each command's request.
  Requests Request;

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
