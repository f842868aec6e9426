// A host that loads and unloads the module again and again (as hosts that
// scan a plug-in folder do) must not lose memory to it: the busy bytes of
// every heap of the process under Windows, the resident memory on Linux,
// stay where they were after the first cycles.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "host/module/ModuleLoader.h"
#include "tests/ShapeBufferFixture.h"
#include "tests/TempDir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// Bytes in busy blocks of all the process's heaps.
size_t MemoryInUse() {
  HANDLE heaps[256];
  const DWORD n = GetProcessHeaps(256, heaps);
  size_t busy = 0;
  for (DWORD k = 0; k < n && k < 256; ++k) {
    if (!HeapLock(heaps[k])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[k], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += entry.cbData;
    HeapUnlock(heaps[k]);
  }
  return busy;
}
#else
// Resident bytes of the process.
size_t MemoryInUse() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(resident) * 4096;
}
#endif

TEST(LoadCycles, LeaveNothingBehind) {
  const std::string module = ExecutableDirectory() + "Velorn.qdx";
  TempDir dir;
  const std::u16string settings = dir.Write("s.ini", "[Setup]\nColumns=5\nR1=12.5\n").u16string();
  HostBuffer host;
  // Each cycle: load, both exports, unload.
  auto cycles = [&](int n) {
    for (int k = 0; k < n; ++k) {
      LoadedModule loaded;
      const MaybeFailure failure = loaded.Load(module);
      ASSERT_FALSE(failure) << failure->what();
      ASSERT_NE(loaded.Name(), nullptr);
      const char16_t* path = settings.c_str();
      loaded.Exec(&path, host.Data());
    }
  };
  cycles(20);  // the host's and the system's own first-use allocations
  const size_t before = MemoryInUse();
  cycles(1000);
  const size_t after = MemoryInUse();
  std::printf("memory in use before 1000 cycles: %zu bytes, after: %zu bytes\n", before, after);
  // A lost kilobyte a cycle would show; the leak this guards
  // against cost 74752 bytes a cycle.
  EXPECT_LT(after, before + 512 * 1024);
}

}  // namespace
