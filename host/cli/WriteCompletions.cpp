// Writes velorn's shell completions into a folder, as each shell's folder
// names them: velorn (bash), _velorn (zsh) and velorn.fish.
//   velorn_write_completions FOLDER
#include <cstdio>
#include <fstream>
#include <string>

#include "host/cli/CommandLine.h"
#include "host/cli/ShellCompletions.h"
#include "host/common/ExitStatus.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velorn_write_completions FOLDER\n");
    return ExitMistake.Code;
  }
  const CommandLine line;
  const std::string folder = argv[1];
  const std::pair<const char*, std::string> files[] = {
      {"velorn", BashCompletion(line)}, {"_velorn", ZshCompletion(line)}, {"velorn.fish", FishCompletion(line)}};
  for (const auto& [name, text] : files) {
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) {
      std::fprintf(stderr, "velorn_write_completions: cannot write %s\n", path.c_str());
      return ExitFailed.Code;
    }
  }
  return ExitDone.Code;
}
