// A private folder for one run's temporary files: created empty under a new
// random name (mkdtemp; on Windows a name that must not exist yet), readable
// only by the user, and removed with everything in it when the object goes
// (or when a signal ends the process, see TemporaryFiles.h). The folder is
// held (a descriptor; on Windows a handle that lets nobody remove or rename
// it) and checked before each use: still the user's, mode 0700, and still
// what its name names. A folder that disappears or is replaced while in use
// (a cleaner of the system's temporary folder, another user taking the
// name) is made again, under a fresh name: a folder it did not make is
// never used.
#pragma once

#include <filesystem>
#include <set>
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
  // is no longer this one's own) and returns a path that names the file in
  // the held folder (on Linux through the folder's descriptor). Throws a
  // Failure with the system's reason; a file that could not be written in
  // full is removed.
  std::filesystem::path WriteFile(const std::string& name, const std::string& bytes);
  // Removes a file WriteFile wrote.
  void Remove(const std::filesystem::path& file);

 private:
  void Create();
  // Whether the held folder is still the user's private one at its name.
  bool Own() const;
  void Release();
  std::string Prefix;
  std::filesystem::path Folder;
  std::set<std::string> Written;  // the names of the files in it, each registered for a signal
#ifdef _WIN32
  void* Held = nullptr;  // a HANDLE
#else
  int Held = -1;
#endif
};
