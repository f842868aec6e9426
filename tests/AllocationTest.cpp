// The sweep never allocates: every allocation of this process goes through
// the counting malloc below, and none may happen inside SweepRing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

#include "surface/SweepRing.h"
#include "uCSType/uCSType.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {
std::atomic<long> Allocations{0};
}  // namespace

// operator new and the C++ library allocate through these.
extern "C" void* malloc(size_t n) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
extern "C" void* aligned_alloc(size_t alignment, size_t n) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, n);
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

}  // namespace
