// Executions that overlap: threads of a host call the loaded module at once,
// each with its own buffer and settings file, and every result must be the
// one the same call gives alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/module/ModuleLoader.h"
#include "tests/ShapeBufferFixture.h"
#include "tests/TempDir.h"

namespace {

// Settings files of every grid and section kind.
const char* const Settings[] = {
    "[Setup]\nType=1\nR1=12.5\nR2=5\n",
    "[Setup]\nAspect rate=1\nCount=3\nColumns=5\nTwsit=2\n",
    "[Setup]\nAspect rate=2\nColumns=4\nCrystallized=0\nR2=25\n",
    "[Setup]\nAspect rate=1\nType=2\nCount=-1\n",
    "[Setup]\nAspect rate=2\nColumns=8\nTwsit=-1\nR1=30\n",
    "",
};
constexpr int FileCount = sizeof Settings / sizeof Settings[0];

// Executions in all, shared among the threads. The profile API under Wine
// takes milliseconds a call; ThreadSanitizer slows every access down.
#if defined(_WIN32)
constexpr int Executions = 400;
#elif defined(__SANITIZE_THREAD__)
constexpr int Executions = 48;
#else
constexpr int Executions = 1600;
#endif

class Overlapping : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const MaybeFailure failure = Loaded.Load(ExecutableDirectory() + "Velorn.qdx");
    ASSERT_FALSE(failure) << failure->what();
    for (int f = 0; f < FileCount; ++f) {
      Paths.push_back(Dir.Write(std::to_string(f) + ".ini", Settings[f]).u16string());
      // The result of the call made alone, on the host's bytes.
      HostBuffer alone;
      Exec(f, alone.Data());
      Expected.push_back(alone.Bytes);
    }
  }
  void Exec(int file, void* buffer) const {
    const char16_t* path = Paths[file].c_str();
    Loaded.Exec(&path, buffer);
  }

  LoadedModule Loaded;
  TempDir Dir;
  std::vector<std::u16string> Paths;
  std::vector<std::vector<uint8_t>> Expected;
};

TEST_P(Overlapping, EachResultIsTheCallMadeAlone) {
  const int threads = GetParam();
  const int executions = Executions / threads;
  std::atomic<int> differing{0}, done{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      HostBuffer host;
      for (int k = 0; k < executions; ++k) {
        const int file = (t + k) % FileCount;  // neighbours run different files
        std::memcpy(host.Bytes.data(), host.Original.data(), host.Bytes.size());
        Exec(file, host.Data());
        differing += host.Bytes != Expected[file];
        ++done;
      }
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(done.load(), threads * executions);
  EXPECT_EQ(differing.load(), 0) << "of " << threads * executions << " executions on " << threads << " threads";
}

INSTANTIATE_TEST_SUITE_P(Threads, Overlapping, testing::Values(2, 8));

}  // namespace
