// File names between bytes and the UTF-16 of the module boundary: every
// byte string survives the trip, and bytes that are not UTF-8 travel as the
// lone surrogates U+DC80 to U+DCFF.
#include <gtest/gtest.h>

#include <string>

#include "host/common/Utf16Text.h"

namespace {

std::string PathBytes(std::u16string_view utf16) {
  std::string bytes(3 * utf16.size(), '\0');
  bytes.resize(PathBytesFromUtf16(utf16, bytes.data()));
  return bytes;
}

TEST(PathBytes, EveryNameSurvivesTheRoundTrip) {
  struct Case {
    std::string bytes;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"/tmp/ring.ini", u"/tmp/ring.ini"},
      {"r\xc3\xa9sum\xc3\xa9", u"r\u00e9sum\u00e9"},
      {"\xf0\x9f\x92\x8d", u"\U0001F48D"},
      {"a\xff" "b", u"a\xdcff" "b"},                         // never in UTF-8
      {"\xc3", u"\xdcc3"},                                   // cut short at the end
      {"\xe2\x82x", u"\xdce2\xdc82x"},                       // cut short before ASCII
      {"\xc0\xaf", u"\xdcc0\xdcaf"},                         // overlong
      {"\xed\xa0\x80", u"\xdced\xdca0\xdc80"},               // an encoded surrogate
      {"\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"},     // beyond U+10FFFF
      {"\x80\xbf", u"\xdc80\xdcbf"},                         // stray continuations
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf16FromPathBytes(c.bytes), c.utf16) << c.bytes;
    EXPECT_EQ(PathBytes(c.utf16), c.bytes) << c.bytes;
  }
  // Surrogates outside the byte range, lone, name no file's bytes.
  EXPECT_EQ(PathBytes(u"a\xd800" "b\xdc7f"), "a\xef\xbf\xbd" "b\xef\xbf\xbd");
  // Every two-byte string survives.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const std::string bytes{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(PathBytes(Utf16FromPathBytes(bytes)), bytes) << a << " " << b;
    }
}

}  // namespace
