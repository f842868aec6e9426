// The values of the command line's options, converted with messages that
// name the option and what it accepts. Each throws a usage Failure.
#pragma once

#include <cstdint>
#include <string>

// A decimal integer from lo to hi; accepts names the range for the message.
int64_t IntegerOption(const std::string& option, const std::string& text, int64_t lo, int64_t hi,
                      const std::string& accepts);

// A byte: 0 to 255, in decimal or after 0x in hexadecimal.
int ByteOption(const std::string& option, const std::string& text);

// A finite number, written with a full stop or a comma as its decimal
// separator (24.5 or 24,5), and an optional exponent.
double NumberOption(const std::string& option, const std::string& text);
