// Runs the test host as a user does: one process per command, through the
// shell, with its standard output and error captured.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/TempDir.h"

struct Result {
  int Code;
  std::string Out;
  std::string Err;
};

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Host : public testing::Test {
 protected:
  // The host with args, after env (variables, or any shell text before it).
  Result Velorn(const std::vector<std::string>& args, const std::string& env = "") {
    return Shell(env + " " + Command(args));
  }
  // The host's command line, quoted for the shell.
  static std::string Command(const std::vector<std::string>& args) {
    std::string command = Quote(VELORN_HOST);
    for (const std::string& a : args) command.append(" ").append(Quote(a));
    return command;
  }
  // A bash command line; its exit code and what it printed.
  Result Shell(const std::string& line) {
    const auto out = Dir.Path / "stdout.txt", err = Dir.Path / "stderr.txt";
    const std::string command =
        "bash -c " + Quote(line) + " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  }
  std::string File(const std::string& name) const { return (Dir.Path / name).string(); }
  TempDir Dir;
};
