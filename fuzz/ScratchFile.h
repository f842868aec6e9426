// The one settings file a fuzz target writes each input to: in the system's
// temporary folder, named for this process, removed when the process ends.
#pragma once

#include <filesystem>
#include <random>
#include <string>

inline std::string ScratchFile(const char* stem) {
  struct Remover {
    std::filesystem::path Path;
    ~Remover() {
      std::error_code ignored;
      std::filesystem::remove(Path, ignored);
    }
  };
  static Remover file{std::filesystem::temp_directory_path() /
                      (std::string(stem) + "-" + std::to_string(std::random_device{}()) + ".ini")};
  const std::u8string name = file.Path.u8string();
  return {name.begin(), name.end()};
}
