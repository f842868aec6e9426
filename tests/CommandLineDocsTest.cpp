// The manual page as man shows it and the shells' completions as each shell
// runs them, against the command line they are written from.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TempDir.h"
#include "host/cli/CommandLine.h"
#include "host/common/ExitStatus.h"
#include "host/mesh/MeshFormats.h"
#include "settings/SettingKeys.h"
#include "host/common/Utf16Text.h"

namespace {

const std::string Completions = VELORN_COMPLETIONS;

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The standard output of a shell command; fails the test on another exit.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command << "\n" << out;
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (end > at) lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::vector<const CLI::App*> CommandsOf(const CommandLine& line) {
  return line.App.get_subcommands([](const CLI::App*) { return true; });
}

// Every spelling of every option a command (or velorn itself) takes.
std::vector<std::string> OptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* o : app.get_options()) {
    for (const std::string& s : o->get_snames()) names.push_back("-" + s);
    for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
  }
  return names;
}

TEST(ManualPage, ShowsEveryCommandOptionExitCodeAndSettingsKey) {
  // Filled text's lines break and stretch anywhere: compare with single spaces.
  const std::string page = std::regex_replace(
      Output("MANWIDTH=120 LC_ALL=C.UTF-8 man --no-hyphenation --no-justification -l " + ShellQuoted(VELORN_MAN_PAGE)),
      std::regex("\\s+"), " ");
  const auto shows = [&](const std::string& pattern) { return std::regex_search(page, std::regex(pattern)); };
  const auto literal = [](const std::string& text) { return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); };
  const CommandLine line;
  for (const std::string& option : OptionNames(line.App))
    EXPECT_TRUE(shows("(^|[ ,])" + literal(option) + "([ ,=]|$)")) << option;
  for (const CLI::App* command : CommandsOf(line)) {
    // The command's own help, from its usage to the next.
    const std::string usage = "Usage: velorn " + command->get_name() + " ";
    const size_t at = page.find(usage);
    ASSERT_NE(at, std::string::npos) << usage;
    const std::string help = page.substr(at, page.find("Usage: velorn ", at + usage.size()) - at);
    for (const std::string& option : OptionNames(*command))
      EXPECT_TRUE(std::regex_search(help, std::regex("[ ,]" + literal(option) + "([ ,=]|$)")))
          << command->get_name() << " " << option;
  }
  for (const SettingKey& key : SettingKeys) EXPECT_TRUE(shows("\"" + literal(Utf16ToUtf8(key.Key)) + "\"")) << Utf16ToUtf8(key.Key);
  const size_t exitStatus = page.find(" EXIT STATUS ");
  ASSERT_NE(exitStatus, std::string::npos) << page;
  const std::string section = page.substr(exitStatus);
  for (const ExitStatus& status : ExitStatuses)
    for (const char* meaning : {status.Meaning, status.CheckMeaning})
      EXPECT_NE(section.find(" " + std::to_string(status.Code) + " " + meaning), std::string::npos) << meaning;
}

// A folder of files to complete: a settings file, a module, another file,
// a folder.
struct Folder : TempDir {
  Folder() {
    Write("ring.ini", "[Setup]\n");
    Write("Velorn.qdx", "");
    Write("notes.txt", "");
    std::filesystem::create_directory(Path / "rings");
  }
};

// A command line being completed: the words before the cursor, the last
// the word under it; and what must be offered.
struct CompletionCase {
  const char* Name;
  std::vector<std::string> Words;
  std::set<std::string> Offered;
  bool FilesFirst = false;  // fish offers these first, then every other file
};

std::vector<CompletionCase> Cases() {
  const CommandLine line;
  std::set<std::string> commands, commandsWithR, runOptions, formats;
  for (const CLI::App* command : CommandsOf(line)) {
    commands.insert(command->get_name());
    if (command->get_name().starts_with("r")) commandsWithR.insert(command->get_name());
  }
  for (const std::string& option : OptionNames(*line.App.get_subcommand("run")))
    if (option.starts_with("--")) runOptions.insert(option);
  for (const MeshFormat& f : MeshFormats()) formats.emplace(f.Extension);
  return {
      {"commands", {"velorn", ""}, commands},
      {"commands from a letter", {"velorn", "r"}, commandsWithR},
      {"run's long options", {"velorn", "run", "--"}, runOptions},
      {"settings files and folders", {"velorn", "check", ""}, {"ring.ini", "rings"}, true},
      {"settings files after --", {"velorn", "run", "--", ""}, {"ring.ini", "rings"}, true},
      {"a settings file to write", {"velorn", "settings", "-o", ""}, {"ring.ini", "rings"}, true},
      {"a module", {"velorn", "run", "--module", ""}, {"Velorn.qdx", "rings"}, true},
      {"any output file", {"velorn", "run", "ring.ini", "-o", ""}, {"ring.ini", "Velorn.qdx", "notes.txt", "rings"}},
      {"formats", {"velorn", "run", "ring.ini", "--format", ""}, formats},
  };
}

// What a completion offers, folders without their slash, in the order given.
std::vector<std::string> Offered(const std::string& output) {
  std::vector<std::string> offered;
  for (std::string candidate : Lines(output)) {
    candidate = candidate.substr(0, candidate.find('\t'));
    if (candidate.ends_with('/')) candidate.pop_back();
    offered.push_back(candidate);
  }
  return offered;
}

std::string Joined(const std::vector<std::string>& words, const char* between) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : between) + w;
  return text;
}

TEST(ShellCompletion, BashOffersWhatTheCommandLineTakes) {
  // As bash does on TAB: bash-completion loaded, the function that velorn's
  // file registers called with the words.
  const char* run = R"sh(source /usr/share/bash-completion/bash_completion
source "$1"
cd "$2"
shift 2
read -ra spec <<<"$(complete -p velorn)"
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
"${spec[2]}" velorn "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}")sh";
  const Folder folder;
  for (const CompletionCase& c : Cases()) {
    std::string command = "bash --norc --noprofile -c " + ShellQuoted(run) + " bash " +
                          ShellQuoted(Completions + "/velorn") + " " + ShellQuoted(folder.Path.string());
    for (const std::string& word : c.Words) command.append(" ").append(ShellQuoted(word));
    const std::vector<std::string> offered = Offered(Output(command));
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), c.Offered) << c.Name;
  }
}

TEST(ShellCompletion, FishOffersWhatTheCommandLineTakes) {
  const Folder folder;
  for (const CompletionCase& c : Cases()) {
    const std::string command = "fish --no-config -c 'source $argv[1]; cd $argv[2]; complete -C $argv[3]' " +
                                ShellQuoted(Completions + "/velorn.fish") + " " + ShellQuoted(folder.Path.string()) +
                                " " + ShellQuoted(Joined(c.Words, " "));
    std::vector<std::string> offered = Offered(Output(command));
    if (c.FilesFirst && offered.size() > c.Offered.size()) offered.resize(c.Offered.size());
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), c.Offered) << c.Name;
  }
}

TEST(ShellCompletion, ZshOffersWhatTheCommandLineTakes) {
  EXPECT_EQ(Output("zsh -n " + ShellQuoted(Completions + "/_velorn") + " && echo parsed"), "parsed\n");
  // On a terminal of its own, with compinit, which registers the file by its
  // #compdef line: one zsh for every case.
  const Folder folder;
  const std::vector<CompletionCase> cases = Cases();
  std::string command = "timeout 120 zsh -f " + ShellQuoted(VELORN_ZSH_COMPLETION) + " " + ShellQuoted(Completions) +
                        " " + ShellQuoted(folder.Path.string());
  for (const CompletionCase& c : cases) command.append(" ").append(ShellQuoted(Joined(c.Words, " ")));
  std::vector<std::set<std::string>> offered(1);
  for (const std::string& candidate : Offered(Output(command))) {
    if (candidate == "--")
      offered.emplace_back();
    else
      offered.back().insert(candidate);
  }
  ASSERT_EQ(offered.size(), cases.size() + 1);
  for (size_t k = 0; k < cases.size(); ++k) EXPECT_EQ(offered[k], cases[k].Offered) << cases[k].Name;
}

// The README's list of commands quotes each command's usage as the usage
// messages give it, a line of its own.
TEST(CommandLineDocs, ReadmeQuotesEachUsage) {
  std::ifstream in(VELORN_README);
  ASSERT_TRUE(in) << VELORN_README;
  std::set<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.insert(line);
  const CommandLine line;
  for (const CLI::App* command : CommandsOf(line))
    EXPECT_TRUE(lines.count(CommandUsage(*command)) == 1) << "the README lacks the line\n" << CommandUsage(*command);
}

}  // namespace
