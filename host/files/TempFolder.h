// A private folder for one run's temporary files: created empty, readable
// only by the user where the platform says so, and removed with everything
// in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

class TempFolder {
 public:
  // Creates the folder in the system's temporary folder; on failure throws
  // std::runtime_error with one line that says why.
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return Folder; }

 private:
  std::filesystem::path Folder;
};
