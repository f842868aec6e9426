// Runs the test host as a user does: one process per command, through the
// shell, with its standard output and error captured.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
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
    std::string command = Quote(HostPath());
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

  // The host under test: the build's, or the one VELORN_TEST_HOST names.
  static std::string HostPath() {
    const char* chosen = std::getenv("VELORN_TEST_HOST");
    return chosen != nullptr && *chosen != '\0' ? chosen : VELORN_HOST;
  }
  // The host's command line as another user runs it (runAs: the command
  // that changes user, such as setpriv). The build may lie in a folder only
  // its owner can enter, as root's home is, so the host and the module
  // beside it are copied into a folder of this test's that everyone can
  // reach.
  std::string CommandAs(const std::string& runAs, const std::vector<std::string>& args) {
    const std::filesystem::path bin = Dir.Path / "reachable-bin", host = HostPath();
    if (!std::filesystem::exists(bin)) {
      std::filesystem::create_directory(bin);
      for (const std::filesystem::path& file : {host, host.parent_path() / "Velorn.qdx"})
        std::filesystem::copy_file(file, bin / file.filename());
      for (const std::filesystem::path& p : {Dir.Path, bin}) chmod(p.c_str(), 0755);
    }
    std::string command = runAs + " " + Quote((bin / host.filename()).string());
    for (const std::string& a : args) command.append(" ").append(Quote(a));
    return command;
  }
  TempDir Dir;
};
