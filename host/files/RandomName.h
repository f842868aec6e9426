// Names no one can guess, for temporary files: letters and digits from the
// system's random number generator.
#pragma once

#include <string>

// length characters of [a-z0-9]; throws a Failure if the system has no
// randomness to give.
std::string RandomName(int length);
