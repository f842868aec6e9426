/*
 * Checks ReadProfileKeys, which finds named keys in one section of a settings file and reports
 * each key's value to a ProfileKeyVisitor. ReadKeys collects those reports with Collect and
 * requires exactly one report per key, even for a key that is absent, which comes back empty.
 * ReadFrom wraps it for a single key with UTF-8 names and returns the value as UTF-8. Each test
 * writes its files into a TempDir and compares the values read back, covering line and blank
 * rules, quotes, NUL, section choice, encodings, the value length limit, unreadable paths, very
 * large files and many keys read at once.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "settings/ProfileReader.h"
#include "host/common/Utf16Text.h"
#include "tests/TempDir.h"
#include "tests/Utf16Bytes.h"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Every key's value, and how often it was reported.
struct Collect : ProfileKeyVisitor {
  // Both vectors are sized to the number of keys, and at() throws for any index past them. A
  // report for a key that was never asked for therefore fails the test.
  explicit Collect(size_t keys) : Values(keys), Calls(keys) {}
  void Value(size_t index, std::u16string_view text) override {
    // A repeated report overwrites the value, and Calls records the repeat.
    Values.at(index) = text;
    ++Calls.at(index);
  }
  std::vector<std::u16string> Values;
  std::vector<int> Calls;
};

Collect ReadKeys(const std::filesystem::path& file, std::u16string_view section,
                 const std::vector<std::u16string_view>& keys) {
  Collect collect(keys.size());
  ReadProfileKeys(file.u16string(), section, keys, collect);
  // Each key, found or not, must be reported exactly once.
  for (size_t k = 0; k < keys.size(); ++k) EXPECT_EQ(collect.Calls[k], 1) << "key " << k;
  return collect;
}

std::string ReadFrom(const std::filesystem::path& file, const char* key, const char* section = "Setup") {
  const std::u16string key16 = Utf8ToUtf16(key);
  // The braces build a one-element key list that views key16, which lives until the read returns.
  return Utf16ToUtf8(ReadKeys(file, Utf8ToUtf16(section), {key16}).Values[0]);
}

// Gives n U+FFFD replacement characters in UTF-8, three bytes each.
std::string Fffd(int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += "\xEF\xBF\xBD";
  return out;
}

struct FileCase {
  const char* what;
  std::string bytes;
  const char* key;
  std::string expected;
};

TEST(ProfileReader, FileRules) {
  const FileCase cases[] = {
      {"plain", "[Setup]\nType=3\n", "Type", "3"},
      {"no final newline", "[Setup]\nType=3", "Type", "3"},
      {"CRLF", "[Setup]\r\nType=3\r\nCount=4\r\n", "Type", "3"},
      {"blanks around names and values", "  [ Setup ]\t\n \t Type \t=\t 3 4 \t\n", "Type", "3 4"},
      {"vertical tab, form feed, Ctrl-Z are blanks", "\x1A[\vSetup\f]\n\v\fType\x1A=\f3\x1A\n", "Type", "3"},
      {"other control characters are not", "[Setup]\nType=\x1B" "3\x1C\n", "Type", "\x1B" "3\x1C"},
      {"other spaces are not", "\xEF\xBB\xBF[Setup]\nType=\xC2\xA0" "3\n", "Type", "\xC2\xA0" "3"},
      {"names ignore case", "[sETUP]\nTYPE=3\n", "type", "3"},
      {"key with a space", "[Setup]\nAspect rate = 1\n", "Aspect rate", "1"},
      {"empty lines", "\n\n[Setup]\n\n\nType=3\n", "Type", "3"},
      {"comment", "[Setup]\n;Type=3\n  ; Type=5\nType=4\n", "Type", "4"},
      {"hash is not a comment", "[Setup]\n#Type=3\nType=4\n", "#Type", "3"},
      {"text after the value", "[Setup]\nColumns=6 ; six\n", "Columns", "6 ; six"},
      {"first key wins", "[Setup]\nType=1\nType=2\n", "Type", "1"},
      {"line without = is a key without value", "[Setup]\nType \nType=2\n", "Type", ""},
      {"other lines without =", "[Setup]\nTypes\nType=2\n", "Type", "2"},
      {"= in the value", "[Setup]\nType=a=b\n", "Type", "a=b"},
      {"empty value", "[Setup]\nType=\nType=5\n", "Type", ""},
      {"double quotes", "[Setup]\nType=\"3\"\n", "Type", "3"},
      {"single quotes", "[Setup]\nType=' 3 '\n", "Type", " 3 "},
      {"unmatched quote", "[Setup]\nType=\"3\n", "Type", "\"3"},
      {"mixed quotes", "[Setup]\nType=\"3'\n", "Type", "\"3'"},
      {"lone quote", "[Setup]\nType=\"\n", "Type", "\""},
      {"empty quotes", "[Setup]\nType=\"\"\n", "Type", ""},
      {"NUL ends the value", "[Setup]\nType=3\0 4\nCount=5\n"s, "Type", "3"},
      {"NUL after blanks", "[Setup]\nType=3 \0x\n"s, "Type", "3 "},
      {"NUL before the closing quote", "[Setup]\nType=\"3\0x\"\n"s, "Type", "\"3"},
      {"NUL after the closing quote", "[Setup]\nType=\"3\"\0x\n"s, "Type", "3"},
      {"NUL ends a key", "[Setup]\nType\0x=3\nType=4\n"s, "Type", "3"},
      {"NUL after a key's blanks", "[Setup]\nType \0x=3\nType=4\n"s, "Type", "4"},
      {"NUL inside a key", "[Setup]\nTy\0pe=3\nType=4\n"s, "Type", "4"},
      {"NUL ends a section name", "[Setup\0 x]\nType=3\n"s, "Type", "3"},
      {"NUL at the start of a line", "[Setup]\n\0;x=1\nType=3\n"s, "Type", "3"},
      {"key missing", "[Setup]\nCount=3\n", "Type", ""},
      {"section missing", "[Other]\nType=3\n", "Type", ""},
      {"key before any section", "Type=3\n[Setup]\n", "Type", ""},
      {"key in another section", "[Setup]\nCount=1\n[Other]\nType=3\n", "Type", ""},
      {"only the first section counts", "[Setup]\nCount=1\n[Other]\n[Setup]\nType=3\n", "Type", ""},
      {"section name runs to the last ]", "[Setup]]\nType=3\n[Set]up]\nType=4\n", "Type", ""},
      {"text after the header", "[Setup] trailing\nType=3\n", "Type", "3"},
      {"[ without ] is no header", "[Setup]\n[\n[Other\nType=3\n", "Type", "3"},
      {"UTF-8 BOM", "\xEF\xBB\xBF[Setup]\nType=3\n", "Type", "3"},
      {"UTF-8 BOM, value", "\xEF\xBB\xBF[Setup]\nType=\xC3\xA9t\xF0\x9F\x98\x80\n", "Type", "\xC3\xA9t\xF0\x9F\x98\x80"},
      {"UTF-8 BOM, undecodable bytes", "\xEF\xBB\xBF[Setup]\nType=\xE2\x82x\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xF8\n",
       "Type", "\xEF\xBF\xBDx" + Fffd(8)},      {"UTF-16LE", Utf16Bytes(u"[Setup]\r\nType=3\r\n", false), "Type", "3"},
      {"UTF-16BE", Utf16Bytes(u"[Setup]\r\nType=\u00e93\r\n", true), "Type", "\xC3\xA9" "3"},
      {"UTF-16LE odd length", Utf16Bytes(u"[Setup]\nType=3\n", false) + "\x35", "Type", "3"},
      {"UTF-16BE odd length", Utf16Bytes(u"[Setup]\nType=3\n", true) + "\x35", "Type", "3"},
      {"UTF-16 without BOM is not", std::string("[\0S\0e\0t\0u\0p\0]\0\n\0T\0y\0p\0e\0=\0" "3\0", 26), "Type", ""},
      {"CR ends a line", "[Setup]\rCount=1\rType=3\r4\r", "Type", "3"},
      {"empty file", "", "Type", ""},
  };
  TempDir dir;
  int n = 0;
  for (const FileCase& c : cases) {
    // Each case gets its own file, case0.ini, case1.ini and so on, so no case reads another's
    // bytes.
    const auto file = dir.Write("case" + std::to_string(n++) + ".ini", c.bytes);
    EXPECT_EQ(ReadFrom(file, c.key), c.expected) << c.what;
  }
}

#ifndef _WIN32
// Where this reader decides for itself. Without a byte-order mark the host's
// files are read as UTF-8 here, while the Windows API reads them in the
// system's ANSI code page; either way only text that no setting converts
// differs. A lone last byte of a UTF-16 file is a unit of its own value
// here; the Windows API gives it an undefined high byte.
TEST(ProfileReader, DecodingOfThisReader) {
  // Unlike the same cases in FileRules, these UTF-16 files have no line end after "Type=3". The
  // lone last byte 0x35 becomes the unit '5' and joins the value as "35". With a line end, it
  // would sit on a line of its own as a key without value.
  const FileCase cases[] = {
      {"value", "[Setup]\nType=\xC3\xA9t\xC3\xA9\n", "Type", "\xC3\xA9t\xC3\xA9"},
      {"undecodable bytes", "[Setup]\n\x80\xC0\xFF=1\nType=\xE2\x82\n", "Type", Fffd(1)},
      {"ASCII runs around a character", "[Setup]\nType=" + std::string(19, 'a') + "\xC3\xA9" + std::string(17, 'b') + "\n",
       "Type", std::string(19, 'a') + "\xC3\xA9" + std::string(17, 'b')},
      {"UTF-16LE odd length", Utf16Bytes(u"[Setup]\nType=3", false) + "\x35", "Type", "35"},
      {"UTF-16BE odd length", Utf16Bytes(u"[Setup]\nType=3", true) + "\x35", "Type", "35"},
  };
  TempDir dir;
  // Every case rewrites f.ini, and the ofstream truncates the earlier bytes.
  for (const FileCase& c : cases) EXPECT_EQ(ReadFrom(dir.Write("f.ini", c.bytes), c.key), c.expected) << c.what;
}
#endif

TEST(ProfileReader, QuotedValuesAtTheLimit) {
  // Inner length -> units read back: the closing quote is dropped after the cut.
  const std::pair<int, size_t> cases[] = {{2045, 2045}, {2046, 2046}, {2047, 2046}, {2048, 2047}, {2100, 2047}};
  TempDir dir;
  for (const auto& [inner, units] : cases) {
    const auto file = dir.Write("q.ini", "[Setup]\nR1=\"" + std::string(inner, '7') + "\"\n");
    EXPECT_EQ(ReadFrom(file, "R1"), std::string(units, '7')) << inner;
  }
}

TEST(ProfileReader, ValueIsCutTo2047Units) {
  TempDir dir;
  const std::string digits(3000, '7');
  const auto file = dir.Write("long.ini", "[Setup]\nR1=" + digits + "\n");
  EXPECT_EQ(ReadFrom(file, "R1"), std::string(2047, '7'));
  // Units, not bytes: a two-byte character counts once.
  std::string accents;
  // Each "é" is two bytes of UTF-8 but one UTF-16 unit. The cut falls at 2047 units, which is 4094
  // bytes of the 6000.
  for (int k = 0; k < 3000; ++k) accents += "\xC3\xA9";
  const auto wide = dir.Write("wide.ini", "[Setup]\nR1=" + accents + "\n");
  EXPECT_EQ(Utf8ToUtf16(ReadFrom(wide, "R1")).size(), 2047u);
}

TEST(ProfileReader, WhateverCannotBeReadIsEmpty) {
  TempDir dir;
  // An empty path, a missing file and a directory all read as an empty value, not as a failure.
  EXPECT_EQ(ReadFrom("", "Type"), "");
  EXPECT_EQ(ReadFrom(dir.Path / "missing.ini", "Type"), "");
  EXPECT_EQ(ReadFrom(dir.Path, "Type"), "");  // a directory
  const auto file = dir.Write("locked.ini", "[Setup]\nType=3\n");
  std::filesystem::permissions(file, std::filesystem::perms::none);
#ifndef _WIN32
  EXPECT_EQ(ReadFrom("/dev/zero", "Type"), "");  // a device, endless
  // Root ignores permission bits, so the locked file is only checked as unreadable for other
  // users.
  if (::geteuid() != 0) {
    EXPECT_EQ(ReadFrom(file, "Type"), "");
  }
#endif
}

TEST(ProfileReader, LargeFile) {
  TempDir dir;
  std::string text = "[Setup]\n";
  // The key follows 20000 comment lines, well past one read's worth.
  for (int k = 0; k < 20000; ++k) text += "; comment line " + std::to_string(k) + "\n";
  const auto file = dir.Write("large.ini", text + "Type=3\n");
  EXPECT_EQ(ReadFrom(file, "Type"), "3");
  // Exactly one buffer's worth before the key's line ends.
  const std::string head = "[Setup]\n;";
  // 9 bytes of head, 4079 'x' and the 8 bytes of "\nType=4\n" make exactly 4096. The key's line
  // therefore ends on the buffer's last byte.
  const std::string exact = head + std::string(4096 - head.size() - 8, 'x') + "\nType=4\n";
  ASSERT_EQ(exact.size(), 4096u);
  EXPECT_EQ(ReadFrom(dir.Write("exact.ini", exact), "Type"), "4");
  // A line of megabytes, then the key.
  const std::string line = "[Setup]\nNote=" + std::string(3 << 20, 'n') + "\nType=5\nR1=" + std::string(3 << 20, '1');
  const auto huge = dir.Write("huge.ini", line);
  EXPECT_EQ(ReadFrom(huge, "Type"), "5");
  EXPECT_EQ(ReadFrom(huge, "R1").size(), 2047u);
}

TEST(ProfileReader, NonAsciiPath) {
  TempDir dir;
  // The UTF-8 name goes through char8_t into the path, and the reader receives the path as UTF-16.
  const auto file = dir.Write("\xD0\xBD\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB8 \xE2\x9C\x93.ini",
                              "[Setup]\nType=3\n");
  EXPECT_EQ(ReadFrom(file, "Type"), "3");
}

TEST(ProfileReader, SeveralKeysInOneRead) {
  TempDir dir;
  // "type" in the first [Setup] matches Type and TYPE, since case is ignored. The first R2 (40)
  // wins over the later one. R1 exists only in [Other] and in a later [setup], which is not
  // searched, so it reads as empty.
  const auto file = dir.Write("s.ini", "[Setup]\nR2=40\ntype=1\nR2=50\n[Other]\nR1=5\n[setup]\nR1=6\n");
  // "Type\0x" still finds "type", because a requested name ends at its NUL.
  const Collect setup = ReadKeys(file, u"Setup", {u"Type", u"R2", u"R1", u"TYPE", u"Type\0x"sv});
  EXPECT_EQ(setup.Values, (std::vector<std::u16string>{u"1", u"40", u"", u"1", u"1"}));
  // The section name also ends at its NUL and matches [Other], where R2 is absent.
  EXPECT_EQ(ReadKeys(file, u"Other\0y"sv, {u"R1", u"R2"}).Values, (std::vector<std::u16string>{u"5", u""}));
  // With no keys, nothing is reported and no values come back.
  EXPECT_EQ(ReadKeys(file, u"Setup", {}).Values.size(), 0u);
}

TEST(ProfileReader, MoreKeysThanOneSearchTakes) {
  TempDir dir;
  std::string text = "[Setup]\n";
  for (int k = 0; k < 150; ++k) text += "Key" + std::to_string(k) + "=" + std::to_string(k) + "\n";
  // The file holds Key0 to Key149 in [Setup], a second Key5 and Key200 in [Other].
  const auto file = dir.Write("many.ini", text + "Key5=x\n[Other]\nKey200=4\n");
  std::vector<std::u16string> names;
  // Asks for the 101 even names KEY0 to KEY200, in upper case.
  for (int k = 0; k <= 200; k += 2) names.push_back(u"KEY" + Utf8ToUtf16(std::to_string(k)));
  const std::vector<std::u16string_view> keys(names.begin(), names.end());
  const Collect read = ReadKeys(file, u"setup", keys);
  for (size_t k = 0; k < keys.size(); ++k)
    EXPECT_EQ(read.Values[k], 2 * k < 150 ? Utf8ToUtf16(std::to_string(2 * k)) : u"") << k;
}

}  // namespace
