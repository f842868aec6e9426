// velorn's completion scripts for bash (with the bash-completion package's
// helpers), zsh and fish, written from its command line: the commands, each
// command's options, and what each value and argument takes (files with an
// extension, any file, a fixed set of values, nothing to offer).
#pragma once

#include <string>

#include "host/cli/CommandLine.h"

std::string BashCompletion(const CommandLine& line);
std::string ZshCompletion(const CommandLine& line);
std::string FishCompletion(const CommandLine& line);
