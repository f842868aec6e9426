// A private folder for one run's temporary files: created empty, readable
// only by the user where the platform says so, and removed with everything
// in it when the object goes (or when a signal ends the process, see
// TemporaryFiles.h). A folder that disappears while in use (a cleaner of
// the system's temporary folder) is made again, under a fresh name.
#pragma once

#include <filesystem>
#include <string>

// A new private file (0600 where the platform has modes) in the system's
// temporary folder holding bytes, registered for removal by a signal (see
// TemporaryFiles.h); returns its path (UTF-8 on Windows). The caller removes
// it and forgets it. Throws a Failure that begins with what.
std::string PrivateTemporaryFile(const std::string& bytes, const std::string& what);

class TempFolder {
 public:
  // Creates the folder in the system's temporary folder; throws a Failure
  // with one line that says why it cannot.
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return Folder; }

  // Writes a new file of that name in the folder (made again first if it
  // is gone) and returns its path. Throws a Failure with the system's
  // reason; a file that could not be written in full is removed.
  std::filesystem::path WriteFile(const std::string& name, const std::string& bytes);
  // Removes a file WriteFile wrote.
  void Remove(const std::filesystem::path& file);

 private:
  void Create();
  std::string Prefix;
  std::filesystem::path Folder;
};
