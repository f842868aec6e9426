// The built module as a host uses it: loaded by path, called through its
// exports, on a host buffer full of the host's own bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "host/module/ModuleLoader.h"
#include "host/common/Utf16Text.h"
#include "tests/ReferenceRing.h"
#include "tests/ShapeBufferFixture.h"
#include "tests/TempDir.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The module is built beside the tests.
std::string ModulePath() { return ExecutableDirectory() + "Velorn.qdx"; }

// Fixture that loads the module by path in SetUp, so each test calls a freshly loaded module, and
// gives each test its own temporary folder for settings files.
class Module : public testing::Test {
 protected:
  void SetUp() override {
    const MaybeFailure failure = Loaded.Load(ModulePath());
    // The streamed message is built only when the assertion fails, so failure is dereferenced only
    // when it holds a value; the fatal assertion in SetUp stops the test body from running.
    ASSERT_FALSE(failure) << failure->what();
  }
  void Execute(const std::filesystem::path& settings, HostBuffer& host) {
    // The module takes a pointer to a pointer to the path, so the UTF-16 copy is held in a local
    // that lives through the Exec call.
    const std::u16string path = settings.u16string();
    const char16_t* ref = path.c_str();
    Loaded.Exec(&ref, host.Data());
  }
  LoadedModule Loaded;
  TempDir Dir;
};

TEST_F(Module, NameIsConstant) {
  const char16_t* first = Loaded.Name();
  EXPECT_EQ(first, Loaded.Name());
  // One unit past the display name is compared too, so the terminating zero is checked along with
  // the text.
  EXPECT_EQ(std::u16string_view(first, VELORN_DISPLAY_NAME_UNITS + 1),
            std::u16string_view(u"\"Velorn\",9\0", VELORN_DISPLAY_NAME_UNITS + 1));
}

TEST_F(Module, MissingFileGivesTheDefaultsAndTouchesNothingElse) {
  HostBuffer host;
  Execute(Dir.Path / "missing.ini", host);
  // A missing file still sets the result flag to 1 and the default 33 by 33 grid.
  EXPECT_EQ(ShapeGetResultFlag(host.Data()), 1);
  EXPECT_EQ(ShapeGetRowCount(host.Data()), 33);
  EXPECT_EQ(ShapeGetColumnCount(host.Data()), 33);
  EXPECT_EQ(host.Mismatches(reference::Ring(RingSettings{})), 0);
  EXPECT_EQ(host.ChangedOutsideGrid(33, 33), 0u);
}

TEST_F(Module, SettingsFileDrivesTheRing) {
  HostBuffer host;
  // The settings use the key spellings given here; R2 with surrounding spaces in exponent form is
  // expected to read as 25, and Twsit=$2 to set Twist to 2.
  Execute(Dir.Write("s.ini", "[Setup]\nType=1\nAspect rate=2\nCount=3\nR1=12.5\nR2= 2.5e1 \nColumns=5\n"
                             "Twsit=$2\nCrystallized=0\n"),
          host);
  RingSettings want;
  want.Type = 1, want.AspectRate = 2, want.Count = 3, want.R1 = 12.5, want.R2 = 25, want.Columns = 5,
  want.Twist = 2, want.Crystallized = false;
  EXPECT_EQ(host.Mismatches(reference::Ring(want)), 0);
  // These settings give a grid of 129 rows by 9 columns.
  EXPECT_EQ(host.ChangedOutsideGrid(129, 9), 0u);
  // The last point written is Points[128][8], ending at byte 790128 + 24.
  const size_t last = 432 + 6168 * 128 + 24 * 8;
  EXPECT_EQ(last, 790128u);
  // The last row repeats row 0, so Points[128][8] equals Points[0][8] at offset 432 + 24 * 8.
  EXPECT_EQ(std::memcmp(host.Bytes.data() + last, host.Bytes.data() + 432 + 24 * 8, 24), 0);
  // The byte just past the last point keeps the host's value.
  EXPECT_EQ(host.Bytes[last + 24], host.Original[last + 24]);
}

TEST_F(Module, EachExecutionDependsOnlyOnItsFile) {
  HostBuffer host;
  Execute(Dir.Write("a.ini", "[Setup]\nR1=30\nColumns=4\nAspect rate=1\n"), host);
  // The second file sets only R2, and the expected result has every other field at its default, so
  // nothing carries over from a.ini, not even its grid shape.
  Execute(Dir.Write("b.ini", "[Setup]\nR2=40\n"), host);
  RingSettings want;
  want.R2 = 40;
  EXPECT_EQ(ShapeGetRowCount(host.Data()), 33);
  EXPECT_EQ(host.Mismatches(reference::Ring(want)), 0);
}

TEST_F(Module, KeepMaskAllSet) {
  HostBuffer host;
  // A keep byte of 0x80 is expected to keep nothing: the result matches the defaults.
  for (int i = 0; i < 257; ++i)
    for (int j = 0; j < 257; ++j) host.SetKeep(i, j, 0x80);
  Execute(Dir.Write("circle.ini", "[Setup]\n"), host);
  EXPECT_EQ(host.Mismatches(reference::Ring(RingSettings{})), 0);

  HostBuffer kept;
  for (int i = 0; i < 257; ++i)
    for (int j = 0; j < 257; ++j) kept.SetKeep(i, j, 1);
  Execute(Dir.Write("square.ini", "[Setup]\nColumns=4\n"), kept);
  for (int i = 0; i < 32; ++i)
    for (int j = 0; j < 32; ++j) EXPECT_TRUE(reference::SameBits(kept.At(i, j), kept.OriginalAt(i, j)));
  for (int i = 0; i < 32; ++i) EXPECT_TRUE(reference::SameBits(kept.At(i, 32), kept.OriginalAt(i, 0)));
  for (int j = 0; j < 33; ++j) EXPECT_TRUE(reference::SameBits(kept.At(32, j), kept.At(0, j)));
}

TEST_F(Module, NullArgumentsDoNotCrash) {
  HostBuffer host;
  const char16_t* nullPath = nullptr;
  // A null path pointer, or a null pointer to it, reads as a missing file and gives the defaults;
  // a null buffer must only return.
  Loaded.Exec(&nullPath, host.Data());
  EXPECT_EQ(host.Mismatches(reference::Ring(RingSettings{})), 0);
  HostBuffer other;
  Loaded.Exec(nullptr, other.Data());
  EXPECT_EQ(other.Mismatches(reference::Ring(RingSettings{})), 0);
  const std::u16string path = u"whatever.ini";
  const char16_t* ref = path.c_str();
  Loaded.Exec(&ref, nullptr);
}

TEST_F(Module, UnalignedHostBuffer) {
  std::vector<uint8_t> bytes(SHAPE_BUFFER_SIZE + 1, 0);
  const std::u16string path;
  const char16_t* ref = path.c_str();
  // The buffer starts one byte past the vector's start, so its doubles are unaligned; the empty
  // path gives the defaults.
  Loaded.Exec(&ref, bytes.data() + 1);
  EXPECT_EQ(ShapeGetRowCount(bytes.data() + 1), 33);
  const Dbl3D p = ShapeGetPoint(bytes.data() + 1, 0, 0);
  // 0.7578125 is 0.9921875 - (20 + 10) / 128, the Y of the first point of the default ring.
  EXPECT_EQ(p.Y, 0.7578125);
}

#ifndef _WIN32
// The decimal separator is fixed when the module loads, so each locale is
// tried in a fresh process that loads the module.
double ReadR1InLocale(const char* locale, const std::filesystem::path& settings) {
  // LC_NUMERIC and LANG are set empty so that LC_ALL alone picks the locale; the probe loads the
  // module and prints R1.
  const std::string command = std::string("LC_ALL=") + locale + " LC_NUMERIC= LANG= " VELORN_LOCALE_PROBE " " +
                              ModulePath() + " '" + settings.string() + "'";
  FILE* out = popen(command.c_str(), "r");
  double r1 = -1;
  if (out != nullptr) {
    // -1 marks a probe that did not start or printed no number.
    if (std::fscanf(out, "%lf", &r1) != 1) r1 = -1;
    pclose(out);
  }
  return r1;
}

TEST_F(Module, DecimalSeparatorComesFromTheLocale) {
  const auto stop = Dir.Write("stop.ini", "[Setup]\nR1=12.5\n");
  const auto comma = Dir.Write("comma.ini", "[Setup]\nR1=12,5\n");
  EXPECT_EQ(ReadR1InLocale("C", stop), 12.5);
  // A value written with the separator of another locale reads as 20, and so does any value when
  // the locale cannot be set.
  EXPECT_EQ(ReadR1InLocale("C", comma), 20);
  EXPECT_EQ(ReadR1InLocale("de_DE.UTF-8", stop), 20) << "is the de_DE.UTF-8 locale installed?";
  EXPECT_EQ(ReadR1InLocale("de_DE.UTF-8", comma), 12.5);
  EXPECT_EQ(ReadR1InLocale("no_SUCH.locale", comma), 20);
  // A separator beyond ASCII: the Arabic decimal separator, U+066B.
  const auto arabic = Dir.Write("arabic.ini", "[Setup]\nR1=12\xD9\xAB" "5\n");
  EXPECT_EQ(ReadR1InLocale("ps_AF.UTF-8", arabic), 12.5) << "is the ps_AF.UTF-8 locale installed?";
  EXPECT_EQ(ReadR1InLocale("ps_AF.UTF-8", stop), 20);
}
#endif

#ifdef _WIN32
// A settings path that the profile API cannot take (MAX_PATH characters and
// more, or in the "\\?\" form) reads as the same file under a short path:
// every file of the differential corpus, through the module.
TEST_F(Module, LongPathsReadLikeShortOnes) {
  const std::u16string shortDir = Dir.Path.u16string();
  // Creating directories past MAX_PATH needs the "\\?\" prefix; three levels of 100 characters
  // each make the path long enough.
  std::u16string longDir = u"\\\\?\\" + shortDir;
  for (char16_t c : {u'a', u'b', u'c'}) {
    longDir += u"\\" + std::u16string(100, c);
    ASSERT_TRUE(CreateDirectoryW(reinterpret_cast<const wchar_t*>(longDir.c_str()), nullptr));
  }
  const std::u16string longFile = longDir + u"\\settings.ini";
  // Dropping the four-unit prefix gives the same long path in plain form.
  const std::u16string longPath = longFile.substr(4);
  ASSERT_GE(longPath.size(), 300u);
  const std::u16string shortPath = (Dir.Path / "settings.ini").u16string();
  const std::u16string paths[] = {longPath, longFile, u"\\\\?\\" + shortPath};
  // Each execution starts from the host's bytes.
  HostBuffer expected, host;
  auto execute = [&](const std::u16string& path, HostBuffer& buffer) {
    // Each run starts from the host's original bytes, so the comparison covers only what one
    // execution writes.
    buffer.Bytes = buffer.Original;
    const char16_t* ref = path.c_str();
    Loaded.Exec(&ref, buffer.Data());
  };
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VELORN_CORPUS)) {
    if (entry.path().extension() != ".ini") continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The same bytes go to the short path and the long path, and the short path's result is the
    // expected one.
    Dir.Write("settings.ini", bytes);
    const HANDLE out = CreateFileW(reinterpret_cast<const wchar_t*>(longFile.c_str()), GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(out);
    ASSERT_EQ(written, bytes.size());
    execute(shortPath, expected);
    for (const std::u16string& path : paths) {
      execute(path, host);
      EXPECT_TRUE(host.Bytes == expected.Bytes) << entry.path().filename().string() << " at " << Utf16ToUtf8(path);
    }
  }
  // More than 30 files must be found, so an empty or wrong corpus folder fails the test.
  EXPECT_GT(files, 30);
}
#endif

}  // namespace
