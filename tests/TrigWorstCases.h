// The published hard-to-round arguments for double sine and cosine
// (tests/data/trig-worst-cases, with the note on where they come from), read
// from their .wc files: one argument a line in C's hexadecimal form, lines
// starting with '#' describe a group, and text after the number is a comment.
#pragma once

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace trig_worst_cases {

// Every finite argument of sin.wc and cos.wc in directory, with both signs
// (their NaN and infinities are the trig tests' own cases).
inline std::vector<double> Read(const std::string& directory) {
  std::vector<double> arguments;
  for (const char* name : {"sin.wc", "cos.wc"}) {
    std::ifstream in(directory + "/" + name);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      char* end = nullptr;
      const double x = std::strtod(line.c_str(), &end);
      if (end == line.c_str() || !std::isfinite(x)) continue;
      arguments.push_back(x);
      arguments.push_back(-x);
    }
  }
  return arguments;
}

}  // namespace trig_worst_cases
