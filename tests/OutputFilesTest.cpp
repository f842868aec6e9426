// The host's writing as one transaction, in process and on every platform
// (under Wine too): outputs replaced together, one file never taken for two
// outputs, and a failure at the last step leaving every target as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <unistd.h>
#endif
#include <string>
#include <vector>

#include "host/common/Failure.h"
#include "host/files/OutputFile.h"
#include "host/files/TempFolder.h"
#include "tests/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The host's temporary and kept files left in a folder.
size_t Leftovers(const fs::path& folder) {
  size_t n = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    n += entry.path().filename().string().rfind(".velorn-", 0) == 0;
  return n;
}

class OutputFilesTest : public testing::Test {
 protected:
  std::string File(const std::string& name) const { return Utf8(Dir.Path / name); }
  TempDir Dir;
};

TEST_F(OutputFilesTest, ReplacesAndCreatesTogether) {
  Dir.Write("old.obj", "old");
  OutputFiles files;
  files.Add(File("old.obj"), "new");
  files.Add(File("fresh.stl"), "fresh");
  EXPECT_EQ(Slurp(File("old.obj")), "old") << "nothing is in place before Commit";
  EXPECT_FALSE(fs::exists(File("fresh.stl")));
  files.Commit();
  EXPECT_EQ(Slurp(File("old.obj")), "new");
  EXPECT_EQ(Slurp(File("fresh.stl")), "fresh");
  EXPECT_EQ(Leftovers(Dir.Path), 0u);
}

// Two names of one file, or an input named as an output: a usage mistake,
// found before anything is written.
TEST_F(OutputFilesTest, OneFileIsOneOutput) {
  fs::create_directories(Dir.Path / "c");
  fs::create_directories(Dir.Path / "a");
  Dir.Write("c/real.obj", "old");
  Dir.Write("settings.ini", "[Setup]\n");
  fs::create_hard_link(Dir.Path / "c/real.obj", Dir.Path / "hard.obj");
  const std::string base = Utf8(Dir.Path);
  std::vector<std::pair<std::string, std::string>> cases = {
      {File("c/x.obj"), File("c/x.obj")},
      {File("c/x.obj"), base + "/./c/x.obj"},
      {File("c/x.obj"), base + "/a/../c/x.obj"},
      {File("c/real.obj"), File("hard.obj")},
      {File("c/x.obj"), File("settings.ini")},
  };
#ifdef _WIN32
  // Windows compares names without regard to case: one new file.
  cases.push_back({File("c/new.obj"), File("c/NEW.obj")});
#endif
  for (const auto& [first, second] : cases) {
    OutputFiles files;
    files.Keep(File("settings.ini"), "settings file");
    files.Add(first, "one");
    try {
      files.Add(second, "two");
      ADD_FAILURE() << second << " taken as a second file";
    } catch (const Failure& f) {
      EXPECT_EQ(f.ExitCode, UsageExitCode) << f.Message;
      EXPECT_TRUE(f.Message.find("same file") != std::string::npos ||
                  f.Message.find("which the command reads") != std::string::npos)
          << f.Message;
    }
  }
  EXPECT_EQ(Slurp(File("c/real.obj")), "old");
  EXPECT_FALSE(fs::exists(File("c/x.obj")));
  EXPECT_EQ(Leftovers(Dir.Path / "c"), 0u);
}

// A target that changes after it was checked fails the commit at its turn:
// every output already in place is taken back, the old files restored.
TEST_F(OutputFilesTest, AFailureAtTheLastStepPutsEveryFileBack) {
  const struct {
    const char* Name;
    void (*Change)(const fs::path& target);
  } cases[] = {
      {"an existing target replaced by a folder",
       [](const fs::path& t) {
         fs::remove(t);
         fs::create_directories(t / "inside");
       }},
      {"a new target made by another program", [](const fs::path& t) { std::ofstream(t) << "theirs"; }},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    dir.Write("a.obj", "old a");
    if (std::string(c.Name).find("existing") != std::string::npos) dir.Write("z.stl", "old z");
    const fs::path a = dir.Path / "a.obj", n = dir.Path / "new.ply", z = dir.Path / "z.stl";
    {
      OutputFiles files;
      files.Add(Utf8(a), "new a");
      files.Add(Utf8(n), "new n");
      files.Add(Utf8(z), "new z");
      c.Change(z);
      try {
        files.Commit();
        ADD_FAILURE() << c.Name << ": committed";
      } catch (const Failure& f) {
        EXPECT_NE(f.Message.find("z.stl"), std::string::npos) << f.Message;
        EXPECT_NE(f.Message.find("no file was replaced"), std::string::npos) << f.Message;
      }
    }
    EXPECT_EQ(Slurp(a), "old a") << c.Name;
    EXPECT_FALSE(fs::exists(n)) << c.Name;
    EXPECT_EQ(Leftovers(dir.Path), 0u) << c.Name;
  }
}

// The folder goes with the object, with the files still in it.
TEST(TempFolder, GoesWithItsFiles) {
  fs::path made;
  {
    TempFolder folder("velorn-test-");
    made = folder.Path();
    folder.WriteFile("left.ini", "left");
  }
  EXPECT_FALSE(fs::exists(made)) << Utf8(made);
}

// The temporary folder is its own: a folder of the same name that someone
// else made after a cleaner took the first away, or swapped in for it, is
// never written into.
TEST(TempFolder, NeverUsesAFolderItDidNotMake) {
  TempFolder folder("velorn-test-");
  const fs::path first = folder.Path();
  EXPECT_EQ(Slurp(folder.WriteFile("one.ini", "one")), "one");
  const auto strangers = [&](const fs::path& at) {
    fs::create_directory(at);
    fs::permissions(at, fs::perms::all);
#ifndef _WIN32
    if (geteuid() == 0) EXPECT_EQ(chown(at.c_str(), 65534, 65534), 0);
#endif
  };
  folder.Remove(first / "one.ini");
  std::error_code ec;
  fs::remove_all(first, ec);  // a cleaner
  if (fs::exists(first)) GTEST_SKIP() << "the held folder cannot be removed here, which is the point";
  strangers(first);
  const fs::path written = folder.WriteFile("two.ini", "two");
  EXPECT_EQ(Slurp(written), "two");
  EXPECT_NE(folder.Path(), first);
  EXPECT_TRUE(fs::is_empty(first)) << "nothing written into the stranger's folder";
  fs::remove(first);

  // Swapped: the folder renamed away and another put under its name.
  const fs::path second = folder.Path();
  folder.Remove(written);
  fs::rename(second, second.string() + "-moved");
  strangers(second);
  const fs::path third = folder.WriteFile("three.ini", "three");
  EXPECT_EQ(Slurp(third), "three");
  folder.Remove(third);
  EXPECT_TRUE(fs::is_empty(second));
  EXPECT_TRUE(fs::is_empty(second.string() + "-moved"));
  fs::remove(second);
  fs::remove(second.string() + "-moved");
}

}  // namespace
