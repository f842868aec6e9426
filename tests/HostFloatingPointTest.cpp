// A host whose thread runs in another floating-point state than the default:
// another rounding mode, flush-to-zero or denormals-are-zero, unmasked
// exceptions, status flags of its own, another x87 control word. Through the
// loaded module, every file of the differential corpus gives the bytes it
// gives in the default state, and the host finds its state as it left it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Velorn/FloatingPointState.h"
#include "host/module/ModuleLoader.h"
#include "tests/ShapeBufferFixture.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>

namespace {

struct HostState {
  const char* Name;
  unsigned Mxcsr;
  uint16_t X87Control;
  uint16_t X87Flags = 0;  // x87 exception flags the host has raised
};

// MXCSR: flags in bits 0-5, denormals-are-zero 6, exception masks 7-12,
// rounding 13-14 (nearest, down, up, toward zero), flush-to-zero 15.
// x87 control word: masks in bits 0-5, precision 8-9, rounding 10-11.
constexpr unsigned Default = 0x1F80;
constexpr uint16_t X87Default = 0x037F;
constexpr HostState States[] = {
    {"default", Default, X87Default},
    {"round down", Default | 0x2000, X87Default},
    {"round up", Default | 0x4000, X87Default},
    {"round toward zero", Default | 0x6000, X87Default},
    {"flush-to-zero", Default | 0x8000, X87Default},
    {"denormals-are-zero", Default | 0x0040, X87Default},
    {"flush-to-zero, denormals-are-zero, round up", Default | 0xC040 | 0x4000, X87Default},
    {"every exception unmasked", 0x0000, X87Default},
    {"the host's own status flags", Default | 0x003F, X87Default},
    {"x87 round up, 24-bit precision", Default, 0x087F},
    {"everything at once", 0x4000 | 0x8040 | 0x0021, 0x0C7F},
    {"the host's own x87 flags", Default, X87Default, 0x0021},
};

// Sets the x87 status word's exception flags (bits 0-5) to flags.
void SetX87Flags(uint16_t flags) {
  uint16_t environment[14];
  asm volatile("fnstenv %0" : "=m"(environment));
  environment[2] = static_cast<uint16_t>((environment[2] & ~0x3F) | flags);
  asm volatile("fldenv %0" : : "m"(environment));
}

struct After {
  unsigned Mxcsr;
  uint16_t X87Control;
  uint16_t X87Status;
};

// One execution as a host in that state makes it; nothing but the call runs
// between setting the state and reading it back.
[[gnu::noinline]] After ExecuteIn(const HostState& state, PluginExecKX7Fn exec, const char16_t* const* path,
                                  void* buffer) {
  const unsigned saved = _mm_getcsr();
  uint16_t savedX87;
  asm volatile("fnstcw %0" : "=m"(savedX87));
  asm volatile("fnclex");
  SetX87Flags(state.X87Flags);
  const uint16_t control = state.X87Control;
  asm volatile("fldcw %0" : : "m"(control));
  _mm_setcsr(state.Mxcsr);
  exec(path, buffer);
  After after;
  after.Mxcsr = _mm_getcsr();
  _mm_setcsr(saved);
  asm volatile("fnstcw %0" : "=m"(after.X87Control));
  asm volatile("fnstsw %0" : "=m"(after.X87Status));
  asm volatile("fnclex");
  asm volatile("fldcw %0" : : "m"(savedX87));
  return after;
}

TEST(HostFloatingPoint, EveryStateGivesTheSameBytesAndGetsItselfBack) {
  LoadedModule module;
  const MaybeFailure failure = module.Load(ExecutableDirectory() + "Velorn.qdx");
  ASSERT_FALSE(failure) << failure->what();
  HostBuffer host;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VELORN_CORPUS)) {
    if (entry.path().extension() != ".ini") continue;
    ++files;
    const std::u16string path = entry.path().u16string();
    const char16_t* ref = path.c_str();
    std::vector<uint8_t> expected;
    for (const HostState& state : States) {
      host.Bytes = host.Original;
      const After after = ExecuteIn(state, module.Exec, &ref, host.Data());
      const std::string where = std::string(state.Name) + ", " + entry.path().filename().string();
      EXPECT_EQ(after.Mxcsr, state.Mxcsr) << where;
      EXPECT_EQ(after.X87Control, state.X87Control) << where;
      EXPECT_EQ(after.X87Status & 0x3F, state.X87Flags) << where;
      if (expected.empty())
        expected = host.Bytes;
      else
        EXPECT_TRUE(host.Bytes == expected) << where;
    }
  }
  EXPECT_GT(files, 30);
}

// The module's own x87 work (a C-library routine's, on some platforms)
// changes the status word; the host gets its own back, control word and
// flags, and the module's work ran under the module's control word.
TEST(HostFloatingPoint, X87WorkInsideAnExecutionLeavesTheHostsWords) {
  for (const uint16_t hostControl : {X87Default, uint16_t{0x0C7F}}) {
    uint16_t savedControl;
    asm volatile("fnstcw %0" : "=m"(savedControl));
    asm volatile("fnclex");
    asm volatile("fldcw %0" : : "m"(hostControl));
    SetX87Flags(0x0010);  // underflow, the host's
    uint16_t inside = 0;
    {
      const ModuleFloatingPointState state;
      asm volatile("fnstcw %0" : "=m"(inside));
      // 1 / 0: the zero-divide flag, masked; the stack as it was.
      double quotient;
      asm volatile("fld1\n\tfldz\n\tfdivrp\n\tfstpl %0" : "=m"(quotient));
      EXPECT_TRUE(quotient > 1e308);
    }
    uint16_t control, status;
    asm volatile("fnstcw %0" : "=m"(control));
    asm volatile("fnstsw %0" : "=m"(status));
    asm volatile("fnclex");
    asm volatile("fldcw %0" : : "m"(savedControl));
    EXPECT_EQ(inside, ModuleFloatingPointState::ModuleX87Control);
    EXPECT_EQ(control, hostControl);
    EXPECT_EQ(status & 0x3F, 0x0010);
    EXPECT_EQ(status & 0x3800, 0) << "the stack top moved";
  }
}

}  // namespace
#endif
