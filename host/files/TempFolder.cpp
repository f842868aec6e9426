#include "host/files/TempFolder.h"

#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <random>
#else
#include <cerrno>
#include <cstdlib>
#include <cstring>
#endif

TempFolder::TempFolder(const std::string& prefix) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) throw std::runtime_error("no temporary folder: " + ec.message());
#ifdef _WIN32
  // The user's temporary folder is the user's own; a fresh name that did not
  // exist before is a folder nobody else has handed us.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base / (prefix + std::to_string(random()) + "-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate, ec)) {
      Folder = candidate;
      return;
    }
    if (ec) break;
  }
  throw std::runtime_error("cannot create a folder in " + base.string() + (ec ? ": " + ec.message() : ""));
#else
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot create a folder in " + base.string() + ": " + std::strerror(errno));
  Folder = pattern;
#endif
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(Folder, ec);
}
