// The settings-file parser on its own: what it reports for each entry line,
// whatever pieces the bytes arrive in, and where a visitor stops it.
#include <gtest/gtest.h>

#include <string>

#include "settings/ProfileParser.h"
#include "host/common/Utf16Text.h"
#include "tests/Utf16Bytes.h"

namespace {

using namespace std::string_literals;

// Every entry as one line of UTF-8: "N[name]" for a header, "N name=value"
// for a key line, N the section number, "~" after a cut name.
struct Transcript : ProfileVisitor {
  // Writes one transcript line for each reported entry. The return value tells the parser whether
  // to go on.
  bool Entry(const ProfileEntry& e) override {
    Text += std::to_string(e.SectionNumber);
    Text += e.IsSection ? '[' : ' ';
    Text += Utf16ToUtf8(e.Name);
    if (e.IsSection) Text += ']';
    // A cut name is marked with "~" and its length in UTF-16 units, so a name of 3000 'k' reads
    // back as 2047 'k' followed by "~2047".
    if (e.NameCut) Text += '~', Text += std::to_string(e.Name.size());
    if (!e.IsSection) Text += '=', Text += Utf16ToUtf8(e.Value);
    Text += "\n";
    // Counts Left down and stops the parser when it reaches zero. With Left = 2 the first entry
    // leaves 1 (go on) and the second leaves 0 (stop). The default of -1 goes to -2, -3 and so on,
    // so every entry is taken.
    return --Left != 0;
  }
  std::string Text;
  int Left = -1;  // entries to take before stopping; negative: all
};

// Parses the bytes one of two ways: with piece 0 they go to ParseProfile in a single call.
// Otherwise they go through Feed in slices of piece bytes, and the last slice may be shorter
// because substr clamps at the end. Finish then reports a last line that has no line end.
std::string Entries(std::string_view bytes, size_t piece = 0) {
  Transcript t;
  if (piece == 0) {
    ParseProfile(bytes, t);
  } else {
    ProfileParser parser(t);
    for (size_t k = 0; k < bytes.size(); k += piece) parser.Feed(bytes.substr(k, piece));
    parser.Finish();
  }
  return t.Text;
}

struct Case {
  const char* what;
  std::string bytes;
  std::string entries;
};

TEST(ProfileParser, ReportsEveryEntryLine) {
  const std::string longName(3000, 'k');
  const std::string atLimit(2047, 'k');  // the most units a name or value keeps
  const Case cases[] = {
      {"keys before, in and after sections",
       "a=1\n[Setup]\nType = 3 \n;c=1\n\n[ Other ]\nType\nx=\"q\"\n",
       "0 a=1\n1[Setup]\n1 Type=3\n2[Other]\n2 Type=\n2 x=q\n"},
      {"headers to the last ], NUL and blanks", "[a]b] x\n[c\0d]\n[ e \0]\n[f\n[]\n"s,
       "1[a]b]\n2[c]\n3[e ]\n3 [f=\n4[]\n"},
      {"key and value rules", "k\0x=1\n=2\n k 2 = \"'3'\" \nn=4\0 5\n"s, "0 k=1\n0 =2\n0 k 2='3'\n0 n=4\n"},
      {"CR, CRLF, no last line end", "\r\n[S]\ra=1\r\nb=2", "1[S]\n1 a=1\n1 b=2\n"},
      {"UTF-8 across pieces", "\xEF\xBB\xBFk=\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xE2\x82x\n",
       "0 k=\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBDx\n"},
      {"UTF-16LE", Utf16Bytes(u"[S]\r\nk=\u00e9\r\n", false) + "\x35", "1[S]\n1 k=\xC3\xA9\n1 5=\n"},
      {"UTF-16BE", Utf16Bytes(u"[S]\nk=v", true), "1[S]\n1 k=v\n"},
      {"a name longer than the limit", "[" + longName + "]\n" + longName + "=v\n",
       "1[" + std::string(2047, 'k') + "]~2047\n1 " + std::string(2047, 'k') + "~2047=v\n"},
      {"blanks of any length", "k" + std::string(5000, ' ') + "=" + std::string(5000, '\t') + "v" +
                                   std::string(5000, ' ') + "\n",
       "0 k=v\n"},
      {"names at the limit", "[" + atLimit + "]\n" + atLimit + "k\n", "1[" + atLimit + "]\n1 " + atLimit + "~2047=\n"},
      {"quoted values at the limit", "a=\"" + atLimit + "\"\nb='" + atLimit + "k'\n",
       "0 a=" + atLimit.substr(1) + "\n0 b=" + atLimit + "\n"},
      {"long quoted value", "k=\"" + std::string(5000, '7') + "\"\n", "0 k=" + std::string(2047, '7') + "\n"},
      {"NUL far into a long value", "k=\"" + std::string(3000, '7') + "\0x\"\n"s,
       "0 k=\"" + std::string(2046, '7') + "\n"},
      {"a value of megabytes, then a key", "k=" + std::string(3 << 20, '1') + "\nj=2\n",
       "0 k=" + std::string(2047, '1') + "\n0 j=2\n"},
      {"empty", "", ""},
  };
  // Every case must give the same transcript whether the bytes come whole or in pieces. Small
  // pieces split UTF-8 sequences, UTF-16 unit pairs, the BOM and CRLF across Feed calls.
  for (const Case& c : cases) {
    EXPECT_EQ(Entries(c.bytes), c.entries) << c.what;
    for (size_t piece : {1, 2, 3, 5, 64, 4096}) EXPECT_EQ(Entries(c.bytes, piece), c.entries) << c.what << ", pieces of " << piece;
  }
}

TEST(ProfileParser, VisitorStops) {
  Transcript t;
  t.Left = 2;
  ProfileParser parser(t);
  // The header is the first entry. "a=1" is held back because its line has not ended yet.
  EXPECT_TRUE(parser.Feed("[S]\na=1"));
  // The "\n" completes "a=1", which is the second entry. The visitor returns false, so this Feed
  // returns false and "b=2" is never reported.
  EXPECT_FALSE(parser.Feed("\nb=2\n"));
  // Once stopped, later Feed calls report nothing and keep returning false.
  EXPECT_FALSE(parser.Feed("c=3\n"));
  parser.Finish();
  // Finish does not clear the stop, and the line left unfinished is not reported.
  EXPECT_TRUE(parser.Stopped());
  EXPECT_EQ(t.Text, "1[S]\n1 a=1\n");
}

}  // namespace
