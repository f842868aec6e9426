// Loads a Velorn module by path and resolves its two exports, as a host
// does: dlopen on Linux, LoadLibraryW on Windows.
#pragma once

#include <string>

#include "host/common/Failure.h"
#include "uCSType/uCSType.h"

class LoadedModule {
 public:
  LoadedModule() = default;
  // Loads the module at path (UTF-8); throws a Failure that says what
  // failed and why.
  explicit LoadedModule(const std::string& path);
  ~LoadedModule();
  LoadedModule(LoadedModule&& other) noexcept;
  LoadedModule& operator=(LoadedModule&& other) noexcept;
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // Loads the module at path, for callers that handle the reason
  // themselves (tests, benchmarks): fails with one line that says what
  // failed and why.
  [[nodiscard]] MaybeFailure Load(const std::string& path);

  PluginNameKX7Fn Name = nullptr;
  PluginExecKX7Fn Exec = nullptr;

 private:
  void* Handle = nullptr;
};

// The directory of the running executable, with a trailing separator.
std::string ExecutableDirectory();

// The module's file name, on every platform.
inline constexpr const char* ModuleFileName = "Velorn.qdx";

// The module a host uses when it names none: the one beside the executable
// (a build), else the one where the installation puts it.
std::string DefaultModulePath();
