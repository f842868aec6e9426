/*
 * Turns a settings path into the full UTF-16 path a module is given, then runs the module once on
 * a freshly filled shape buffer and returns that buffer for ReadGrid to read.
 */
#include "host/module/Execution.h"

#include <cstring>
#include <filesystem>

#include "host/common/Utf16Text.h"

std::u16string FullPath(const std::string& settingsPath) {
  // An empty path is passed on as an empty string and is not made absolute.
  if (settingsPath.empty()) return u"";
#ifdef _WIN32
  const std::filesystem::path given(std::u8string(settingsPath.begin(), settingsPath.end()));
  const std::u8string absolute = std::filesystem::absolute(given).u8string();
  return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(absolute.data()), absolute.size()));
#else
  // A name's bytes need not be UTF-8: every byte reaches the module.
  return Utf16FromPathBytes(std::filesystem::absolute(settingsPath).native());
#endif
}

std::vector<uint8_t> Execute(const LoadedModule& module, const std::string& settingsPath, uint8_t fill,
                             const std::vector<uint8_t>& keepMask) {
  std::vector<uint8_t> buffer(SHAPE_BUFFER_SIZE, fill);
  // The mask is copied over the fill at its offset; keeping its size within the buffer is the
  // caller's part.
  if (!keepMask.empty()) std::memcpy(buffer.data() + SHAPE_KEEP_MASK_OFFSET, keepMask.data(), keepMask.size());
  const std::u16string path = FullPath(settingsPath);
  const char16_t* pathRef = path.c_str();
  // The module takes a pointer to the path pointer, so path must outlive the call.
  module.Exec(&pathRef, buffer.data());
  return buffer;
}

