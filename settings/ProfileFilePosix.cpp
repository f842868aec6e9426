#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "settings/ProfileFile.h"
#include "settings/Utf16.h"

namespace {

// A file whose first read, first, filled the buffer: all of it if it is a
// regular file, in larger pieces after the first, until the parser has what
// it needs; nothing if it is not.
void FeedLargeFile(int fd, std::string_view first, ProfileParser& parser) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !parser.Feed(first)) return;
  constexpr size_t chunk = 64 * 1024;
  const std::unique_ptr<char[]> large(new char[chunk]);
  for (;;) {
    const ssize_t r = read(fd, large.get(), chunk);
    if (r <= 0 || !parser.Feed(std::string_view(large.get(), static_cast<size_t>(r)))) break;
  }
}

}  // namespace

// Settings files are small, so the first read usually takes the whole file
// and ends short of the buffer: a regular file then has nothing more, the
// system call that asks what the file is can be saved, and the file is
// closed before its text is parsed. Only a file that fills the buffer is
// checked to be a regular file before the rest is read.
void ParseProfileFile(std::u16string_view path, ProfileParser& parser) {
  // The name's bytes, on the stack unless the path is long.
  char shortName[512];
  std::unique_ptr<char[]> longName;
  char* name = shortName;
  if (3 * path.size() >= sizeof shortName) {
    longName.reset(new char[3 * path.size() + 1]);
    name = longName.get();
  }
  name[PathBytesFromUtf16(path, name)] = '\0';
  const int fd = path.empty() ? -1 : open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    char small[4096];
    const ssize_t first = read(fd, small, sizeof small);
    const size_t got = first > 0 ? static_cast<size_t>(first) : 0;
    if (got < sizeof small) {
      close(fd);
      parser.Feed(std::string_view(small, got));
    } else {
      FeedLargeFile(fd, std::string_view(small, got), parser);
      close(fd);
    }
  }
  parser.Finish();
}
