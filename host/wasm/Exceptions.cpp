// Debian's C++ run-time for WebAssembly is built without exceptions. The
// host's code throws only where something is badly wrong (memory exhausted,
// a value no input can give), so a throw here ends the call: the engine
// reports a trap to the caller, whose glue (package/core.js) starts a fresh
// instance rather than go on with one that stopped in the middle.
#include <cstddef>
#include <cstdlib>

extern "C" {

void* __cxa_allocate_exception(size_t size) noexcept { return std::malloc(size); }

void __cxa_free_exception(void* exception) noexcept { std::free(exception); }

[[noreturn]] void __cxa_throw(void*, void*, void (*)(void*)) { __builtin_trap(); }

}
