#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "settings/ProfileReader.h"
#include "settings/Utf16.h"

namespace {

// The platform's blanks: space, tab, vertical tab, form feed, and the old
// end-of-file mark Ctrl-Z.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\x1A'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Names end at a NUL, like the platform's strings.
std::u16string_view UpToNul(std::u16string_view s) { return s.substr(0, s.find(u'\0')); }

// Names are compared up to their first NUL: see UpToNul.
bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (FoldAscii(a[k]) != FoldAscii(b[k])) return false;
  return true;
}

// Reads a file whole and hands its bytes to use; a file that cannot be read
// (missing, a directory, a FIFO without a writer) gives no bytes. Settings
// files are small, so the first read usually takes the whole file and ends
// short of the buffer: a regular file then has nothing more, and the one
// system call that asks what the file is can be saved. Only a file that
// fills the buffer is checked to be a regular file (not an endless device)
// before the rest is read.
template <typename Use>
void WithFileBytes(const std::string& path, Use use) {
  char small[4096];
  std::string large;
  size_t got = 0;
  const int fd = path.empty() ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    const ssize_t first = read(fd, small, sizeof small);
    if (first > 0) got = static_cast<size_t>(first);
    struct stat st {};
    if (got == sizeof small && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      large.assign(small, got);
      for (;;) {
        large.resize(std::max(large.size() * 2, static_cast<size_t>(st.st_size) + 1));
        const ssize_t r = read(fd, large.data() + got, large.size() - got);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
      }
    } else if (got == sizeof small) {
      got = 0;  // a device that fills any buffer is no settings file
    }
    close(fd);
  }
  use(std::string_view(large.empty() ? small : large.data(), got));
}

void AppendUtf16(std::string_view bytes, bool bigEndian, std::u16string& out) {
  out.reserve(bytes.size() / 2 + 1);
  size_t k = 0;
  for (; k + 1 < bytes.size(); k += 2) {
    const auto b0 = static_cast<unsigned char>(bytes[k]);
    const auto b1 = static_cast<unsigned char>(bytes[k + 1]);
    out.push_back(static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0));
  }
  // A lone last byte still counts, as a unit of its own value.
  if (k < bytes.size()) out.push_back(static_cast<unsigned char>(bytes[k]));
}

void Decode(std::string_view bytes, std::u16string& text) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    AppendUtf16(bytes.substr(2), false, text);
  } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    AppendUtf16(bytes.substr(2), true, text);
  } else {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    text.reserve(bytes.size());
    AppendUtf8AsUtf16(bytes, text);
  }
}

// The value as a lookup returns it: cut at a NUL, then stripped of one
// matching pair of quotes and cut to the reader's limit. The platform strips
// the closing quote after cutting: text that just overflows the limit with
// its closing quote loses a further unit instead.
std::u16string_view FinishValue(std::u16string_view value) {
  value = UpToNul(value);
  constexpr size_t limit = ProfileReader::MaxValueUnits;
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
    const std::u16string_view afterQuote = value.substr(1);
    if (afterQuote.size() > limit + 1) return afterQuote.substr(0, limit);
    const std::u16string_view kept = afterQuote.substr(0, limit);
    return kept.substr(0, kept.size() - 1);
  }
  return value.substr(0, limit);
}

}  // namespace

ProfileReader::ProfileReader(std::u16string_view path) : Path(path) {}

ProfileReader::~ProfileReader() = default;

void ProfileReader::Load() {
  WithFileBytes(PathBytesFromUtf16(Path), [this](std::string_view bytes) { Decode(bytes, Text); });
  Loaded = true;
  Entries.reserve(16);
  const std::u16string_view text(Text);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
    const std::u16string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == u';') continue;
    const size_t close = line.front() == u'[' ? line.rfind(u']') : std::u16string_view::npos;
    if (close != std::u16string_view::npos) {
      Entries.push_back({true, UpToNul(Trim(line.substr(1, close - 1))), {}});
      continue;
    }
    // A line without "=" is a key without a value.
    const size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos) {
      Entries.push_back({false, UpToNul(line), {}});
    } else {
      Entries.push_back({false, UpToNul(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1))});
    }
  }
}

std::u16string_view ProfileReader::ReadText(std::u16string_view section, std::u16string_view key) {
  if (!Loaded) Load();
  section = UpToNul(section), key = UpToNul(key);
  bool inSection = false;
  for (const Entry& entry : Entries) {
    if (entry.Header) {
      if (inSection) break;  // only the first section of the name counts
      inSection = SameName(entry.Name, section);
    } else if (inSection && SameName(entry.Name, key)) {
      return FinishValue(entry.Value);
    }
  }
  return {};
}
