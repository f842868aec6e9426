/*
 * Reads and writes whole files at UTF-8 paths. WriteFileAtomically writes into a hidden file
 * beside the target, named with a leading dot, the target's name, ".tmp" and a random number. It
 * then renames that file over the target, and removes it when the write or the rename fails. Both
 * functions refuse a directory up front and report a failure as one line beginning with the path.
 */
#include "host/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  // Building the path from a u8string makes the library decode the bytes as UTF-8, not in the
  // narrow native encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

namespace {

std::string Describe(const std::error_code& ec) {
  std::string text = ec.message();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  return text;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
  const std::filesystem::path target = PathFromUtf8(path);
  std::error_code ec;
  if (std::filesystem::is_directory(target, ec)) {
    error = path + ": is a directory";
    return false;
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::random_device random;
  std::string hidden = ".";
  hidden += target.filename().string();
  hidden += ".tmp";
  hidden += std::to_string(random());
  // The temporary goes in the target's own folder so that the rename stays within one file system.
  const std::filesystem::path temporary = folder / hidden;
  {
    // The stream is closed at the end of this block, before the rename reads the file.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      const int saved = errno;
      error = path + ": cannot be written: " + (saved != 0 ? std::strerror(saved) : "cannot create a file there");
      return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      const int saved = errno;
      out.close();
      std::filesystem::remove(temporary, ec);
      error = path + ": cannot be written: " + (saved != 0 ? std::strerror(saved) : "write failed");
      return false;
    }
  }
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    error = path + ": cannot be written: " + Describe(ec);
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const std::filesystem::path file = PathFromUtf8(path);
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    error = path + ": is a directory";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const int saved = errno;
    error = path + ": cannot be read: " + (saved != 0 ? std::strerror(saved) : "cannot open it");
    return false;
  }
  // Reading to end of file sets eof and fail as a matter of course, so only bad counts as an
  // error.
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = path + ": cannot be read";
    return false;
  }
  return true;
}
