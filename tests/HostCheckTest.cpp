// velorn check: each setting's text, the value used and why a default, and
// what the module passes over, in the locale it runs in.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/HostFixture.h"

namespace {

using HostCheck = Host;

// Each file runs through check in its own locale. The report must contain every fragment in says,
// and the exit code must be 0 for a clean file and 1 for one with findings.
TEST_F(HostCheck, NamesWhatTheModuleDoesNotUse) {
  struct Case {
    const char* locale;
    std::string file;
    int code;
    // These are substrings, so a fragment can name just the part of a line that matters, such as
    // "first".
    std::vector<std::string> says;  // lines or parts of lines of the report
  };
  // The text is UTF-16 bytes with no byte-order mark. The explicit length keeps the NUL bytes that
  // a C string would stop at, and the split literal keeps "\0" from taking the "1" into an octal
  // escape.
  const std::string utf16NoMark("[\0S\0e\0t\0u\0p\0]\0\n\0T\0y\0p\0e\0=\0" "1\0\n\0", 28);
  // Several rows show what only the surface reasoning catches. A value taken as written can still
  // be a finding (Type=5 makes the tube pass through itself), and Count=-5 with a matching aspect
  // is clean.
  const Case cases[] = {
      {"C", "[Setup]\nType=1\nAspect rate=2\nCount=3\nR1=12.5\nR2=0.5e1\nColumns=5\nTwsit=1\nCrystallized=0\n", 0,
       {"Type:         \"1\", used: 1\n", "R1:           \"12.5\", used: 12.5\n",
        "Crystallized: \"0\", used: 0 (off)\n", "decimal separator in this locale: \".\""}},
      {"de_DE.UTF-8", "[Setup]\nR1=12,5\n", 0, {"R1:           \"12,5\", used: 12,5\n"}},
      {"C", "", 1, {"Type:         missing, default 0\n", "the file is empty: every setting takes its default"}},
      {"C", " \r\n\t\n", 1, {"the file is empty"}},
      {"C", "[Setup]\nTw\x1bst=1\nR\xe2\x80\xaeR=2\n", 1, {"Tw\\x1bst is not read", "R\\u202eR is not read"}},
      {"C", "[Setup]\nA\xd8\x9c" "B=1\nE\xc2\x85" "F=1\n\xc5\x9b=1\n", 1,
       {"A\\u061cB is not read", "E\\u0085F is not read", "\n\xc5\x9b is not read"}},
      {"C", "[Setup]\nTwist=3\n", 1, {"Twist is not read; did you mean Twsit?", "Twsit:        missing, default 0\n"}},
      {"C", "[Setup]\ncolumns=4\nColums=5\nRadius=3\n", 1,
       {"Columns:      \"4\", used: 4\n", "Colums is not read; did you mean Columns?", "Radius is not read\n"}},
      {"C", "[Setup]\nCount=abc\n", 1, {"Count:        \"abc\", default 2 (not a number: no digits)"}},
      {"C", "[Setup]\nR1=12,5\n", 1,
       {"R1:           \"12,5\", default 20 (not a number here: this locale's decimal separator is \".\")"}},
      {"de_DE.UTF-8", "[Setup]\nR1=24.5\n", 1,
       {"R1:           \"24.5\", default 20 (not a number here: this locale's decimal separator is \",\")"}},
      {"C", "[Setup]\nR2=\n", 1, {"R2:           \"\", default 10 (empty)"}},
      {"C", "[Setup]\nType=5\n", 1, {"Type:         \"5\", used: 5\n",
                                      "\nsurface: the tube passes through itself: 1972 of 2048 triangles\n"}},
      {"C", "[Setup]\nCount=2147483648\nR2=1e400\n", 1, {"default 2 (out of range", "default 10 (out of range"}},
      {"C", "[Setup]\nColumns=4.0\nCrystallized=no\n", 1,
       {"default 0 (not a whole number)", "default 1 (not a number: no digits (0 switches it off, any other integer on))"}},
      {"C", "[Setup]\nType=1\nType=2\n", 1, {"Type:         \"1\", used: 1\n", "Type is given again", "first"}},
      {"C", "[Setup]\nType=1\n[Other]\nX=1\n[setup]\nCount=3\n", 1,
       {"Count:        missing, default 2\n", "later \"Setup\" section"}},
      {"C", "[Set up]\nType=1\n", 1, {"no \"Setup\" section"}},
      {"C", utf16NoMark, 1, {"byte-order mark"}},
      // Values used, but not as written.
      {"C", "[Setup]\nCrystallized=2\nR1=1e-400\nR2=0e-400\n", 1,
       {"Crystallized: \"2\", used: 1 (on)\n", "\nCrystallized \"2\" is taken as 1 (on): 0 switches it off, any other integer on\n",
        "\nR1 \"1e-400\" is taken as 0: too small for a double\n"}},
      // Windings the rows cannot follow, or beyond 32 bits.
      {"C", "[Setup]\nCount=1000000000\nAspect rate=2\n", 1,
       {"\nsurface: the core winds 999999999 times around the base circle, more than 128 rows can follow: the ring "
        "is drawn as with -1 winding\n"}},
      {"C", "[Setup]\nType=5\nCount=1000000000\n", 1,
       {"\nsurface: Type 5 and Count 1000000000 make 5999999999 windings of the core, beyond 32 bits: the module "
        "winds it 1705032703 times, more than 32 rows can follow: the ring is drawn as with -1 winding\n"}},
      {"C", "[Setup]\nType=3\nCount=5\n", 1,
       {"winds 19 times around the base circle, more than 32 rows can follow: the ring is drawn as with -13 windings"}},
      {"C", "[Setup]\nType=1\nCount=-5\nAspect rate=1\n", 0, {"Count:        \"-5\", used: -5\n"}},
      {"C", "[Setup]\nColumns=9\nAspect rate=7\n", 0,
       {"\"9\", used: 9 (a circle: polygons have 3 to 8 sides)", "\"7\", used: 7 (the 33 by 33 grid"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Dir.Write("check.ini", c.file);
    // The locale goes to the host as LC_ALL, which decides whether "." or "," is the decimal
    // separator in the report and the parsing.
    const Result r = Velorn({"check", File("check.ini")}, std::string("LC_ALL=") + c.locale);
    EXPECT_EQ(r.Code, c.code) << c.file << r.Out << r.Err;
    for (const std::string& part : c.says) EXPECT_NE(r.Out.find(part), std::string::npos) << c.file << "\n" << part << "\n" << r.Out;
  }
}

// Each malformed value with the reason check gives for it.
TEST_F(HostCheck, SaysWhyEachMalformedValueIsNotUsed) {
  // Each row is one settings line and the parenthesised reason its value falls back to the
  // default.
  struct Case {
    const char* line;
    const char* why;
  };
  const Case cases[] = {
      {"Columns=", "(empty)"},
      {"Columns=$", "(not a number: no digits)"},
      {"Type=0x", "(not a number: no digits)"},
      {"Count=  -", "(not a number: no digits)"},
      {"Twsit=xx", "(not a number: no digits)"},
      {"Count=$1$2", "(not a number: \"$\" is not a hexadecimal digit)"},
      {"Type=$12G", "(not a number: \"G\" is not a hexadecimal digit)"},
      {"Count=12a", "(not a number: \"a\" is not a decimal digit)"},
      {"Count=3 4", "(not a number: a blank is not a decimal digit)"},
      {"Type=$123456789", "(out of range: a hexadecimal number has at most eight digits)"},
      {"Type=-2147483649", "(out of range: integers run from -2147483648 to 2147483647)"},
      {"R1=1e999", "(out of range: beyond the largest double)"},
      {"Columns=5.0", "(not a whole number)"},
      {"Count=1e3", "(not a whole number)"},
      {"R2=3,5", "(not a number here: this locale's decimal separator is \".\")"},
      {"R2=3x", "(not a number: \"x\" is not a decimal digit)"},
      {"Crystallized=yes", "(not a number: no digits (0 switches it off, any other integer on))"},
  };
  for (const Case& c : cases) {
    Dir.Write("bad.ini", std::string("[Setup]\n") + c.line + "\n");
    const Result r = Velorn({"check", File("bad.ini")}, "LC_ALL=C");
    EXPECT_EQ(r.Code, 1) << c.line;
    // The key is the text before '='; its report line starts with the key and a colon.
    const std::string key(c.line, std::string(c.line).find('='));
    const size_t line = r.Out.find(key + ":");
    ASSERT_NE(line, std::string::npos) << c.line << "\n" << r.Out;
    // Only that one report line is searched, so a reason printed elsewhere in the report cannot
    // satisfy the case.
    const std::string said = r.Out.substr(line, r.Out.find('\n', line) - line);
    // A malformed value must fall back to a default, never be used.
    EXPECT_NE(said.find(", default "), std::string::npos) << said;
    EXPECT_NE(said.find(c.why), std::string::npos) << c.line << "\n" << said;
  }
}

// run warns about the same things on stderr, and still runs; check reads
// from a pipe too.
TEST_F(HostCheck, RunWarnsAndCheckReadsPipes) {
  Dir.Write("twist.ini", "[Setup]\nTwist=3\nColumns=4\n");
  Result r = Velorn({"run", File("twist.ini")});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Err.find("velorn: warning: settings file " + File("twist.ini") +
                       ": Twist is not read; did you mean Twsit?"),
            std::string::npos)
      << r.Err;
  // Many of a kind: the first 20, then how many more; check lists them all.
  std::string many = "[Setup]\n";
  // Thirty unknown keys: run shows 20 warnings and one line counting the other 10, which makes the
  // 21 lines checked below.
  for (int k = 0; k < 30; ++k) many += "Unknown" + std::to_string(k) + "=1\n";
  Dir.Write("many.ini", many);
  r = Velorn({"run", File("many.ini")});
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 21) << r.Err;
  EXPECT_NE(r.Err.find(": and 10 more (velorn check lists them all)"), std::string::npos) << r.Err;
  r = Velorn({"check", File("many.ini")});
  EXPECT_NE(r.Out.find("Unknown29 is not read"), std::string::npos) << r.Out;
  // The file reaches check through a pipe as /dev/stdin. Twist is still a finding, so the exit
  // code is 1.
  r = Shell("cat " + Quote(File("twist.ini")) + " | " + Command({"check", "/dev/stdin"}));
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Out.find("Columns:      \"4\", used: 4"), std::string::npos) << r.Out;
}

// Exit codes a script can tell apart: clean, findings, and a file that
// cannot be read or a command line that makes no sense.
TEST_F(HostCheck, ExitCodesTellFindingsFromFailures) {
  Dir.Write("clean.ini", "[Setup]\nType=1\n");
  Dir.Write("finding.ini", "[Setup]\nTwist=1\n");
  struct Case {
    std::vector<std::string> args;
    std::string input;  // standard input
    int code;
  };
  // A bare "-" reads standard input, and an empty input is a finding (exit 1). A missing file, a
  // folder, no file, two files or an unknown option each give 2.
  const Case cases[] = {
      {{"check", File("clean.ini")}, "", 0},
      {{"check", "-"}, "[Setup]\nCount=3\n", 0},
      {{"check", "--", File("clean.ini")}, "", 0},
      {{"check", File("finding.ini")}, "", 1},
      {{"check", "-"}, "", 1},
      {{"check", File("missing.ini")}, "", 2},
      {{"check", Dir.Path.string()}, "", 2},
      {{"check"}, "", 2},
      {{"check", File("clean.ini"), File("clean.ini")}, "", 2},
      {{"check", "--strict", File("clean.ini")}, "", 2},
  };
  for (const Case& c : cases) {
    Dir.Write("stdin.txt", c.input);
    // Each case's standard input comes from a file written just before, so cases without input
    // read an empty one.
    const Result r = Shell(Command(c.args) + " <" + Quote(File("stdin.txt")));
    EXPECT_EQ(r.Code, c.code) << c.args.back() << "\n" << r.Err;
  }
  // A name's byte that an 8-bit terminal takes for a control is escaped.
  const Result odd = Velorn({"check", File("no\x9b[31m.ini")});
  EXPECT_EQ(odd.Code, 2);
  EXPECT_NE(odd.Err.find("no\\x9b[31m.ini"), std::string::npos) << odd.Err;
  // A report that cannot be written is no finding, for a clean file or not.
  for (const char* file : {"clean.ini", "finding.ini"}) {
    // Standard output goes to /dev/full, so writing the report fails. That is exit 2 even for
    // finding.ini, whose findings alone would give 1.
    const Result r = Velorn({"check", File(file)}, "exec >/dev/full;");
    EXPECT_EQ(r.Code, 2) << file << r.Err;
    EXPECT_NE(r.Err.find("standard output"), std::string::npos) << r.Err;
  }
  // run takes an empty standard input as a file where every setting takes its default: it warns
  // but still succeeds.
  const Result r = Shell("printf '' | " + Command({"run", "-"}));
  EXPECT_EQ(r.Code, 0);
  EXPECT_NE(r.Err.find("warning: settings file -: the file is empty: every setting takes its default"),
            std::string::npos)
      << r.Err;
}

}  // namespace
