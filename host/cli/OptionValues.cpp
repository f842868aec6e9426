/*
 * Converts option text with std::from_chars, which must consume the whole text. Trailing
 * characters or spaces are refused, and every refusal goes through Refuse, whose message names the
 * option, the text and what it accepts.
 */
#include "host/cli/OptionValues.h"

#include <charconv>
#include <cmath>

#include "host/common/Failure.h"

namespace {

[[noreturn]] void Refuse(const std::string& option, const std::string& text, const std::string& accepts) {
  throw UsageFailure(option + " accepts " + accepts + ", not '" + text + "'");
}

}  // namespace

int64_t IntegerOption(const std::string& option, const std::string& text, int64_t lo, int64_t hi,
                      const std::string& accepts) {
  // Skips a leading '+', which from_chars would refuse. "+-5" keeps its '+' and is refused, and a
  // lone "+" also fails.
  const char* first = text.data() + (text.size() > 1 && text[0] == '+' && text[1] != '-' ? 1 : 0);
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
    Refuse(option, text, accepts);
  return value;
}

int ByteOption(const std::string& option, const std::string& text) {
  const std::string accepts = "a byte, 0 to 255 (or 0x00 to 0xFF)";
  // Hexadecimal needs at least one digit after 0x. "0x" alone parses the '0' in decimal, leaves
  // "x" unread, and is refused. "0xFF" gives 255.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* first = text.data() + (hex ? 2 : 0);
  int value = 0;
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value, hex ? 16 : 10);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 255) Refuse(option, text, accepts);
  return value;
}

double NumberOption(const std::string& option, const std::string& text) {
  std::string dotted = text;
  // A comma becomes the decimal point only when there is no full stop. "24,5" reads as 24.5, while
  // "1.000,5" keeps its comma and is refused.
  if (dotted.find('.') == std::string::npos) {
    const size_t comma = dotted.find(',');
    if (comma != std::string::npos) dotted[comma] = '.';
  }
  const char* first = dotted.data() + (dotted.size() > 1 && dotted[0] == '+' && dotted[1] != '-' ? 1 : 0);
  double value = 0;
  const auto [end, ec] = std::from_chars(first, dotted.data() + dotted.size(), value, std::chars_format::general);
  // from_chars also reads "inf" and "nan"; only finite numbers are settings.
  if (ec != std::errc() || end != dotted.data() + dotted.size() || !std::isfinite(value))
    Refuse(option, text, "a finite number (such as 24.5 or 24,5)");
  return value;
}
