#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "settings/ProfileReader.h"
#include "settings/Utf16.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Names end at a NUL, like the platform's strings.
std::u16string_view UpToNul(std::u16string_view s) { return s.substr(0, s.find(u'\0')); }

bool SameName(std::u16string_view a, std::u16string_view b) {
  a = UpToNul(a), b = UpToNul(b);
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (FoldAscii(a[k]) != FoldAscii(b[k])) return false;
  return true;
}

// A regular file's bytes; empty for anything that cannot be read as one.
std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  if (path.empty()) return bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t r = read(fd, bytes.data() + got, bytes.size() - got);
      if (r <= 0) break;
      got += static_cast<size_t>(r);
    }
    bytes.resize(got);
  }
  close(fd);
  return bytes;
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

std::u16string Decode(std::string_view bytes) {
  std::u16string text;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    AppendUtf16(bytes.substr(2), false, text);
  } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    AppendUtf16(bytes.substr(2), true, text);
  } else {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    text.reserve(bytes.size());
    AppendUtf8AsUtf16(bytes, text);
  }
  return text;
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
  Text = Decode(ReadFileBytes(Utf16ToUtf8(Path)));
  Loaded = true;
}

std::u16string_view ProfileReader::ReadText(std::u16string_view section, std::u16string_view key) {
  if (!Loaded) Load();
  const std::u16string_view text(Text);
  bool inSection = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == u';') continue;

    const size_t close = line.front() == u'[' ? line.rfind(u']') : std::u16string_view::npos;
    if (close != std::u16string_view::npos) {
      if (inSection) break;  // only the first section of the name counts
      inSection = SameName(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    // A line without "=" is a key without a value.
    const size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos) {
      if (SameName(line, key)) return {};
      continue;
    }
    if (SameName(Trim(line.substr(0, eq)), key)) return FinishValue(Trim(line.substr(eq + 1)));
  }
  return {};
}
