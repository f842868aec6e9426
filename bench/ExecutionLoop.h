// Times executions of the built module, loaded from beside the benchmark as
// a host loads it, on the settings file at path; the benchmark is skipped
// with the reason when the module does not load.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/module/ModuleLoader.h"
#include "uCSType/uCSType.h"

inline void TimeExecutions(benchmark::State& state, const std::u16string& path) {
  LoadedModule module;
  if (const MaybeFailure failure = module.Load(ExecutableDirectory() + "Velorn.qdx")) {
    state.SkipWithError(failure->what());
    return;
  }
  std::vector<unsigned char> buffer(SHAPE_BUFFER_SIZE);
  const char16_t* pathUnits = path.c_str();
  for (auto _ : state) {
    module.Exec(&pathUnits, buffer.data());
    benchmark::ClobberMemory();
  }
}
