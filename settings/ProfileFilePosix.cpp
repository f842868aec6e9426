#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "settings/ProfileFile.h"
#include "settings/Utf16.h"

// Settings files are small, so the first read usually takes the whole file
// and ends short of the buffer: a regular file then has nothing more, and
// the system call that asks what the file is can be saved. Only a file that
// fills the buffer is checked to be a regular file before the rest is read.
void ParseProfileFile(std::u16string_view path, ProfileParser& parser) {
  const std::string name = PathBytesFromUtf16(path);
  const int fd = name.empty() ? -1 : open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    char small[4096];
    const ssize_t first = read(fd, small, sizeof small);
    const size_t got = first > 0 ? static_cast<size_t>(first) : 0;
    struct stat st {};
    if (got < sizeof small) {
      parser.Feed(std::string_view(small, got));
    } else if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && parser.Feed(std::string_view(small, got))) {
      constexpr size_t chunk = 64 * 1024;
      const std::unique_ptr<char[]> large(new char[chunk]);
      for (;;) {
        const ssize_t r = read(fd, large.get(), chunk);
        if (r <= 0 || !parser.Feed(std::string_view(large.get(), static_cast<size_t>(r)))) break;
      }
    }
    close(fd);
  }
  parser.Finish();
}
