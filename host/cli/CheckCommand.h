// velorn check: what a settings file does, as the module reads it here.
#pragma once

#include <string>

// velorn check's exit codes.
constexpr int CheckClean = 0;       // every key present was used, and the surface is sound
constexpr int CheckFindings = 1;    // something is not used as written, or the surface is not sound
constexpr int CheckUnreadable = 2;  // the file cannot be read (a usage mistake exits 2 too)

// Prints the findings for the settings file at path (anything readable;
// "-" standard input), those of its surface last ("surface: ", as velorn
// run warns of them), and returns CheckClean or CheckFindings. Throws a
// Failure that exits CheckUnreadable when the file cannot be read.
int CheckCommand(const std::string& settingsPath);
