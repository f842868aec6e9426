// Windows: each output goes to a temporary file beside it and is moved into
// place (replacing the old file) when every output is complete; "-" is
// standard output, in binary mode.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "host/common/Failure.h"
#include "host/files/OutputFile.h"
#include "settings/Utf16.h"

namespace {

std::filesystem::path FromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Reason(const std::error_code& ec) {
  std::string text = ec.message();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  return text;
}

}  // namespace

OutputFiles::Pending::~Pending() {
  std::error_code ignored;
  if (!Temporary.empty()) std::filesystem::remove(FromUtf8(Temporary), ignored);
}

void OutputFiles::Add(const std::string& path, std::string bytes) {
  auto item = std::make_unique<Pending>();
  item->Path = path;
  if (path == "-") {
    AddStandardOutput(std::move(item), std::move(bytes));
    return;
  }
  item->Target = path;
  const std::filesystem::path target = FromUtf8(path);
  std::error_code ec;
  if (std::filesystem::is_directory(target, ec)) throw Failure{"output " + path + ": is a directory"};
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  static std::mt19937_64 random{std::random_device{}()};
  const std::u8string temporary = (folder / (".velorn-" + std::to_string(random() % 1000000))).u8string();
  item->Temporary.assign(temporary.begin(), temporary.end());
  std::ofstream out(FromUtf8(item->Temporary), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  const bool written = static_cast<bool>(out);
  Items.push_back(std::move(item));
  if (!written) throw Failure{"output " + path + ": cannot be written"};
}

void OutputFiles::Commit() {
  for (const auto& item : Items) {
    if (!item->Stdout) continue;
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
    const bool written = std::fwrite(item->Bytes.data(), 1, item->Bytes.size(), stdout) == item->Bytes.size() &&
                         std::fflush(stdout) == 0;
    if (!written) throw Failure{"output -: standard output cannot be written"};
  }
  for (const auto& item : Items) {
    if (item->Temporary.empty()) continue;
    std::error_code ec;
    std::filesystem::rename(FromUtf8(item->Temporary), FromUtf8(item->Target), ec);
    if (ec) throw Failure{"output " + item->Path + ": cannot be written: " + Reason(ec)};
    item->Temporary.clear();
  }
  Items.clear();
}
