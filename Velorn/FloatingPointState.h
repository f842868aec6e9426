// The floating-point state an execution runs in, whatever the host's thread
// was set to. The sine and cosine are correctly rounded only under
// round-to-nearest with subnormals kept (surface/Trig.h), and the sweep's
// results are the same bits on every platform only then; a 3D host or one of
// its other plug-ins may have set another rounding mode, flush-to-zero or
// denormals-are-zero, or unmasked exceptions. One object of this class, for
// the length of an execution, saves the thread's state, sets the one the
// module is written for, and on destruction (every way out of the export)
// puts back the host's state exactly, its status flags included: the flags
// the module raises are its own.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#else
#include <cfenv>
#endif

class ModuleFloatingPointState {
 public:
  ModuleFloatingPointState() {
#if defined(__x86_64__) || defined(_M_X64)
    HostMxcsr = _mm_getcsr();
    _mm_setcsr(ModuleMxcsr);
    // Doubles are SSE2 arithmetic here; the x87 unit serves only the odd
    // C-library routine (MinGW's, some of its mathematics), which gets its
    // platform's default control word: round-to-nearest, exceptions masked.
    // The two words are saved on their own, which costs little; the whole
    // environment is stored and loaded only where it must be.
    asm volatile("fnstcw %0" : "=m"(HostX87Control));
    asm volatile("fnstsw %0" : "=m"(HostX87Status));
    if (HostX87Control != ModuleX87Control) {
      const uint16_t control = ModuleX87Control;
      asm volatile("fldcw %0" : : "m"(control));
    }
#else
    std::fegetenv(&HostEnvironment);
    std::fesetenv(FE_DFL_ENV);
#endif
  }
  ~ModuleFloatingPointState() {
#if defined(__x86_64__) || defined(_M_X64)
    // An x87 instruction of the module's has changed the status word (its
    // flags, condition codes or stack top): the environment, with the
    // host's two words put back in it, restores it exactly.
    uint16_t status;
    asm volatile("fnstsw %0" : "=m"(status));
    if (status != HostX87Status) {
      X87Environment environment;
      asm volatile("fnstenv %0" : "=m"(environment));
      environment.Words[0] = HostX87Control;
      environment.Words[2] = HostX87Status;
      asm volatile("fldenv %0" : : "m"(environment));
    } else if (HostX87Control != ModuleX87Control) {
      asm volatile("fldcw %0" : : "m"(HostX87Control));
    }
    _mm_setcsr(HostMxcsr);
#else
    std::fesetenv(&HostEnvironment);
#endif
  }
  ModuleFloatingPointState(const ModuleFloatingPointState&) = delete;
  ModuleFloatingPointState& operator=(const ModuleFloatingPointState&) = delete;

#if defined(__x86_64__) || defined(_M_X64)
  // MXCSR: every exception masked (bits 7 to 12), round-to-nearest (13 and
  // 14 clear), flush-to-zero (15) and denormals-are-zero (6) off, no flags.
  static constexpr unsigned ModuleMxcsr = 0x1F80;
  // x87 control word: exceptions masked, round-to-nearest, the platform's
  // precision (53 bits on Windows, 64 elsewhere).
#ifdef _WIN32
  static constexpr uint16_t ModuleX87Control = 0x027F;
#else
  static constexpr uint16_t ModuleX87Control = 0x037F;
#endif

 private:
  // The 28-byte protected-mode environment: the control word first, the
  // status word third.
  struct X87Environment {
    uint16_t Words[14];
  };
  unsigned HostMxcsr;
  uint16_t HostX87Control;
  uint16_t HostX87Status;
#else
 private:
  std::fenv_t HostEnvironment;
#endif
};
