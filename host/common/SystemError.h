// The system's own words for why a call failed, as one line.
#pragma once

#include <string>

// The text of an errno value.
std::string ErrnoText(int error);

#ifdef _WIN32
// The text of a Windows error code (GetLastError), without its final period.
std::string WindowsErrorText(unsigned long code);
// The text of GetLastError().
std::string LastErrorText();
#endif
