// A settings file of 1 GB whose [Setup] section comes first: an execution
// reads only up to the section's end, so it costs what a small file costs.
// Target: under 10 ms an execution. The file is the section, then a hole
// of NUL bytes (sparse on most file systems), so it takes no disk space.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ExecutionLoop.h"
#include "host/setup/SettingsFile.h"
#include "settings/ReadSettings.h"
#include "host/common/Utf16Text.h"
#include "uCSType/uCSType.h"

namespace {

class HugeSettingsFile {
 public:
  explicit HugeSettingsFile(uintmax_t size) {
    Path = std::filesystem::temp_directory_path() /
           ("velorn-bench-huge-" + std::to_string(getpid()) + "-" + std::to_string(size) + ".ini");
    RingSettings settings;
    settings.Type = 1, settings.AspectRate = 1, settings.Count = 3, settings.Columns = 5, settings.Twist = 1;
    std::ofstream(Path, std::ios::binary) << SettingsFileText(settings, u'.') << "[Other]\r\n";
    std::filesystem::resize_file(Path, size);
    Utf16 = Utf8ToUtf16(Path.string());
  }
  ~HugeSettingsFile() { std::filesystem::remove(Path); }
  std::filesystem::path Path;
  std::u16string Utf16;
};

// Argument: the file's size in MB.
void HugeFileExecution(benchmark::State& state) {
  const HugeSettingsFile file(static_cast<uintmax_t>(state.range(0)) << 20);
  TimeExecutions(state, file.Utf16);
}

void HugeFileReadSettings(benchmark::State& state) {
  const HugeSettingsFile file(static_cast<uintmax_t>(state.range(0)) << 20);
  RingSettings settings;
  for (auto _ : state) {
    ReadSettings(file.Utf16, settings);
    benchmark::DoNotOptimize(settings);
  }
}

}  // namespace

BENCHMARK(HugeFileExecution)->Arg(1)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(HugeFileReadSettings)->Arg(1)->Arg(1024)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
