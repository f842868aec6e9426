/*
 * Opens a module with the platform's loader, keeps its handle for the object's lifetime, and looks
 * up its two entry points; it also finds the default module beside the executable. Load checks
 * that the file exists first, so a missing file reports the system's reason. It stores the handle
 * before resolving exports, so the destructor closes the module even when an export is missing.
 * Moves pass the handle along, so only one object ever closes a given module.
 */
#include "host/module/ModuleLoader.h"

#include <utility>

#include "host/common/Failure.h"
#include "host/common/SystemError.h"
#include "host/common/Utf16Text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif


LoadedModule::LoadedModule(const std::string& path) {
  // Throws the same one-line Failure that Load would return.
  if (MaybeFailure failure = Load(path)) throw *failure;
}

LoadedModule::~LoadedModule() {
  // A default-built or moved-from object has nothing to close.
  if (Handle == nullptr) return;
#ifdef _WIN32
  FreeLibrary(static_cast<HMODULE>(Handle));
#else
  dlclose(Handle);
#endif
}

LoadedModule::LoadedModule(LoadedModule&& other) noexcept
    : Name(std::exchange(other.Name, nullptr)),
      Exec(std::exchange(other.Exec, nullptr)),
      Handle(std::exchange(other.Handle, nullptr)) {}

LoadedModule& LoadedModule::operator=(LoadedModule&& other) noexcept {
  // Swapping hands this object's old module to other, whose destructor then closes it.
  std::swap(Name, other.Name);
  std::swap(Exec, other.Exec);
  std::swap(Handle, other.Handle);
  return *this;
}

MaybeFailure LoadedModule::Load(const std::string& path) {
#ifdef _WIN32
  const std::u16string wide = Utf8ToUtf16(path);
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str()));
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return Failure("module " + path + ": " + LastErrorText());
  HMODULE module = LoadLibraryW(reinterpret_cast<const wchar_t*>(wide.c_str()));
  if (module == nullptr)
    return Failure("module " + path + ": cannot be loaded: " + LastErrorText());
  Handle = module;
  auto find = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); };
#else
  struct stat st {};
  if (stat(path.c_str(), &st) != 0)
    return Failure("module " + path + ": " + ErrnoText(errno));
  // A path without a slash would make dlopen search the library path.
  const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW resolves every symbol at load, so a module with an unresolved dependency fails here
  // and not in a later call; RTLD_LOCAL keeps its symbols from libraries loaded later.
  void* module = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    return Failure("module " + path + ": cannot be loaded: " + (why != nullptr ? why : "unknown error"));
  }
  Handle = module;
  auto find = [&](const char* name) { return dlsym(module, name); };
#endif
  // Both exports are looked up before either is checked; the message names Name's export when both
  // are missing.
  Name = reinterpret_cast<PluginNameKX7Fn>(find("PluginNameKX7"));
  Exec = reinterpret_cast<PluginExecKX7Fn>(find("PluginExecKX7"));
  if (Name == nullptr || Exec == nullptr)
    return Failure("module " + path + ": does not export " + (Name == nullptr ? "PluginNameKX7" : "PluginExecKX7"));
  return std::nullopt;
}

// Returns an empty string when the path cannot be read or holds no separator, so the callers' file
// names are then relative to the working directory.
std::string ExecutableDirectory() {
#ifdef _WIN32
  wchar_t buffer[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, 32768);
  std::string path = Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), n));
  const size_t slash = path.find_last_of("\\/");
#else
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  // readlink writes no terminator and returns -1 on failure; resizing to n keeps only the bytes
  // written, or none.
  path.resize(n > 0 ? static_cast<size_t>(n) : 0);
  const size_t slash = path.rfind('/');
#endif
  // Keeping the separator lets callers append a file name directly.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string DefaultModulePath() {
  const std::string beside = ExecutableDirectory() + ModuleFileName;
#ifdef VELORN_MODULE_FROM_HOST
#ifdef _WIN32
  const std::u16string wide = Utf8ToUtf16(beside);
  // Any error other than not found, such as access denied, counts as present, so that loading the
  // module reports it.
  const bool there = GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str())) != INVALID_FILE_ATTRIBUTES ||
                     (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND);
#else
  // Only a module that is not there is looked for elsewhere; one the user
  // may not reach is reported as that.
  struct stat status;
  const bool there = stat(beside.c_str(), &status) == 0 || errno != ENOENT;
#endif
  // The fallback is a subdirectory of the executable's directory, named by the build setting.
  if (!there) return ExecutableDirectory() + VELORN_MODULE_FROM_HOST "/" + ModuleFileName;
#endif
  return beside;
}
