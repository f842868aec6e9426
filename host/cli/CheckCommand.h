// velorn check: what a settings file does, as the module reads it here.
#pragma once

#include <string>

#include "host/common/ExitStatus.h"

// velorn check's exit codes: what each means is in ExitStatus.h.
constexpr int CheckClean = ExitDone.Code;
constexpr int CheckFindings = ExitFailed.Code;
constexpr int CheckUnreadable = ExitMistake.Code;

// Prints the findings for the settings file at path (anything readable;
// "-" standard input), those of its surface last ("surface: ", as velorn
// run warns of them), and returns CheckClean or CheckFindings. Throws a
// Failure that exits CheckUnreadable when the file cannot be read.
int CheckCommand(const std::string& settingsPath);
