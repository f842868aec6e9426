// velorn check: what a settings file does, as the module reads it here.
#pragma once

#include <string>

// Prints the findings for the settings file at path (anything readable).
// Returns 0 when every key present was used, 1 otherwise. Throws a Failure
// when the file cannot be read.
int CheckCommand(const std::string& settingsPath);
