// The test host's exit codes, each with what it means: the code returns
// them by name, and `velorn --help` (hence the manual page) prints this
// table.
#pragma once

struct ExitStatus {
  int Code;
  const char* Meaning;       // for every command
  const char* CheckMeaning;  // for velorn check
};

inline constexpr ExitStatus ExitDone{0, "the command did its work",
                                     "every key present was used and the surface is sound"};
inline constexpr ExitStatus ExitFailed{1, "it failed: one line on stderr names what failed and the system's reason",
                                       "findings: a key not used as written, or a surface that is not sound"};
inline constexpr ExitStatus ExitMistake{2, "a mistake on the command line: one line naming the option and what "
                                           "it accepts, with the usage",
                                        "a mistake on the command line, a settings file it cannot read, or a report it cannot write"};

inline constexpr ExitStatus ExitStatuses[] = {ExitDone, ExitFailed, ExitMistake};
