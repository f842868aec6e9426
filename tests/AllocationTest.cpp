// The sweep never allocates, the settings reader allocates nothing for an
// ordinary file and its memory does not grow with the file: every
// allocation of this process goes through the counting malloc below, which
// also keeps the peak of the bytes in use.
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/ReadSettings.h"
#include "surface/SweepRing.h"
#include "tests/TempDir.h"
#include "uCSType/uCSType.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long> Allocations{0};
std::atomic<size_t> InUse{0}, PeakInUse{0};

void* Taken(void* p) {
  if (p == nullptr) return p;
  const size_t now = InUse.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  size_t peak = PeakInUse.load();
  while (now > peak && !PeakInUse.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void Given(void* p) {
  if (p != nullptr) InUse.fetch_sub(malloc_usable_size(p));
}
}  // namespace

// operator new and the C++ library allocate through these.
extern "C" void* malloc(size_t n) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  return Taken(__libc_malloc(n));
}
extern "C" void* calloc(size_t n, size_t size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  return Taken(__libc_calloc(n, size));
}
extern "C" void* realloc(void* p, size_t n) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  Given(p);
  return Taken(__libc_realloc(p, n));
}
extern "C" void* aligned_alloc(size_t alignment, size_t n) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  return Taken(__libc_memalign(alignment, n));
}
extern "C" void free(void* p) {
  Given(p);
  __libc_free(p);
}

namespace {

TEST(Allocation, CountingWorks) {
  const long before = Allocations.load();
  void* p = ::operator new(64);  // called by name, never elided
  ::operator delete(p);
  EXPECT_EQ(Allocations.load() - before, 1);
}

TEST(Allocation, SweepRingAllocatesNothing) {
  std::vector<unsigned char> buffer(SHAPE_BUFFER_SIZE);
  for (int aspect : {0, 1, 2}) {
    for (int columns : {0, 3, 5, 8, 2, -1}) {
      for (bool crystallized : {true, false}) {
        RingSettings settings;
        settings.AspectRate = aspect, settings.Columns = columns, settings.Crystallized = crystallized;
        settings.Twist = columns == 5 ? 3 : 0;
        settings.Type = 2, settings.Count = -3;
        const long before = Allocations.load();
        SweepRing(settings, buffer.data());
        EXPECT_EQ(Allocations.load() - before, 0) << aspect << " " << columns << " " << crystallized;
      }
    }
  }
}

// An ordinary settings file is read with the stack alone.
TEST(Allocation, ReadingAnOrdinarySettingsFileAllocatesNothing) {
  TempDir dir;
  const auto file = dir.Write("ring.ini", "[Setup]\r\nType=3\r\nAspect rate=2\r\nCount=2\r\nR1=12.5\r\nR2=10\r\n"
                                          "Columns=5\r\nTwsit=1\r\nCrystallized=0\r\n");
  const std::u16string name = file.u16string();
  RingSettings settings;
  const long before = Allocations.load();
  ReadSettings(name, settings);
  EXPECT_EQ(Allocations.load() - before, 0);
  EXPECT_EQ(settings.Twist, 1);
  EXPECT_EQ(settings.R1, 12.5);
}

// The most heap in use at once while ReadSettings reads path, above what
// was in use before; the settings' Type beside it.
std::pair<size_t, int> PeakOfReadSettings(const std::filesystem::path& path) {
  const std::u16string name = path.u16string();
  RingSettings settings;
  PeakInUse.store(InUse.load());
  const size_t before = InUse.load();
  ReadSettings(name, settings);
  return {PeakInUse.load() - before, settings.Type};
}

// A file of the given size: head, then NUL bytes (a hole, on most file
// systems), then tail.
std::filesystem::path HugeFile(const TempDir& dir, const std::string& name, const std::string& head, uintmax_t size,
                               const std::string& tail) {
  const auto file = dir.Write(name, head);
  std::filesystem::resize_file(file, size);
  std::ofstream(file, std::ios::binary | std::ios::app) << tail;
  return file;
}

TEST(Allocation, ReaderMemoryDoesNotGrowWithTheFile) {
  TempDir dir;
  const auto [small, smallType] = PeakOfReadSettings(dir.Write("small.ini", "[Setup]\nType=3\nR1=12.5\n"));
  EXPECT_EQ(smallType, 3);
  std::string manyLines = "[Setup]\n";
  while (manyLines.size() < (16u << 20)) manyLines += "Key" + std::to_string(manyLines.size()) + "=value\n";
  const struct {
    const char* what;
    std::filesystem::path file;
  } cases[] = {
      {"1 GB, the section first", HugeFile(dir, "first.ini", "[Setup]\nType=3\n[Other]\n", 1u << 30, "\nType=4\n")},
      {"64 MB line of NULs, the section last",
       HugeFile(dir, "last.ini", "[Other]\nR1=", 64u << 20, "\n[Setup]\r\nR2=\"4\"\r\nType=3\r\n")},
      {"16 MB of keys in the section", dir.Write("lines.ini", manyLines + "Type=3\n")},
      {"3 MB name and value", dir.Write("long.ini", "[Setup]\n" + std::string(3 << 20, 'k') + "=" +
                                                        std::string(3 << 20, 'v') + "\nType=3\n")},
  };
  for (const auto& c : cases) {
    const auto [peak, type] = PeakOfReadSettings(c.file);
    EXPECT_EQ(type, 3) << c.what;
    EXPECT_LT(peak, small + (1u << 20)) << c.what << ": " << peak << " bytes at most in use, " << small
                                        << " for a small file";
  }
}

}  // namespace
