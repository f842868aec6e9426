// The Windows module's entry point for loading and unloading. The module
// carries its own copy of the C++ run-time, whose emergency pool for
// exceptions (memory taken from the C run-time's heap when the module loads)
// is never given back by the run-time itself: every load and unload cycle of
// a host would lose it. It is given back when a host unloads the module;
// when the process ends, nothing is freed (other threads are gone and may
// have left heap locks held, and the heap goes with the process).
#include <windows.h>

namespace __gnu_cxx {
// Frees the C++ run-time's emergency exception pool.
void __freeres();
}  // namespace __gnu_cxx

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // A null reserved argument on detach means FreeLibrary, not process end.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) __gnu_cxx::__freeres();
  return TRUE;
}
