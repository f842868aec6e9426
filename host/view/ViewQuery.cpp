/*
 * Reads viewer settings from a URL query and writes them back. ApplyQueryLeniently splits the
 * query at '&', percent-decodes each name and value, matches names against SettingKeys and
 * converts values with a full stop, collecting a sentence for each pair it does not take.
 * ApplyQuery applies a query to a copy and commits it only when nothing was wrong. AddressFindings
 * prefixes every sentence. TakeCreaseAngle removes crease pairs before the rest is read. QueryOf
 * writes settings as a query that these functions read back.
 */
#include "host/view/ViewQuery.h"

#include <charconv>
#include <optional>
#include <set>
#include <system_error>

#include "host/common/PeopleText.h"
#include "host/mesh/Mesh.h"
#include "host/setup/SettingTexts.h"
#include "host/setup/SettingsCheck.h"
#include "host/setup/SettingsFile.h"
#include "settings/ReadSettings.h"
#include "settings/SettingKeys.h"
#include "host/common/Utf16Text.h"

namespace {

// A number is never longer than this.
constexpr size_t MaxValueLength = 64;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a blank, "%XX" the byte XX. False for a malformed
// escape.
bool Decode(std::string_view text, std::string& out) {
  out.clear();
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '+') {
      out += ' ';
    } else if (text[k] == '%') {
      // An escape needs two characters after '%'. When they run out, hi is -1, which makes lo -1
      // too, so "%4" and "%G0" both fail.
      const int hi = k + 2 < text.size() ? HexDigit(text[k + 1]) : -1;
      const int lo = hi >= 0 ? HexDigit(text[k + 2]) : -1;
      if (lo < 0) return false;
      // "%2B" decodes to '+', unlike a bare '+', which is a blank.
      out += static_cast<char>(hi * 16 + lo);
      k += 2;
    } else {
      out += text[k];
    }
  }
  return true;
}

// Printable ASCII as it is, anything else escaped, for messages.
std::string Shown(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Bytes outside 0x20 to 0x7E, UTF-8 bytes included, show as %XX; a tab shows as %09.
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "%";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

// Reads text into the key's field by the module's rule of its kind, with a
// full stop as the decimal separator whatever the locale, or says why the
// field keeps its value.
std::string ReadValue(const SettingKey& key, const std::string& text, RingSettings& settings) {
  // The separator is always a full stop here, whatever the locale, so one address reads the same
  // on every machine.
  const ConvertWhy why = ApplySetting(key, Utf8ToUtf16(text), u'.', settings);
  if (why.Reason == ConvertReason::Converted) return "";
  // The message repeats the text with its first comma made a full stop.
  if (why.Reason == ConvertReason::OtherSeparator) {
    std::string pointed = text;
    pointed[pointed.find(',')] = '.';
    return "not a number in an address, where decimals take a full stop: " + pointed;
  }
  return ReasonText(key, why, u'.');
}

// The keys, "Type, ... and Crystallized".
std::string KeyNames() {
  std::string names;
  for (size_t k = 0; k < std::size(SettingKeys); ++k)
    names += (k == 0 ? "" : k + 1 == std::size(SettingKeys) ? " and " : ", ") + Utf16ToUtf8(SettingKeys[k].Key);
  return names;
}

// A key that is none of the eight, with the one meant when it is near.
std::string UnknownKey(const std::string& name) {
  if (name.empty()) return "a value without a key is not read";
  const SettingKey* near = NearestKey(Utf8ToUtf16(name));
  if (near != nullptr) return Shown(name) + " is not a key; did you mean " + Utf16ToUtf8(near->Key) + "?";
  return Shown(name) + " is not a key (the keys are " + KeyNames() + ")";
}

}  // namespace

std::string QueryTooLong(size_t length) {
  return "the query is " + std::to_string(length) + " characters long; settings take at most " +
         std::to_string(MaxQueryLength);
}

std::vector<std::string> ApplyQueryLeniently(std::string_view query, RingSettings& settings,
                                             std::vector<std::string>* taken) {
  // A query that is too long yields one sentence and changes nothing.
  if (query.size() > MaxQueryLength) return {QueryTooLong(query.size())};
  std::vector<std::string> problems;
  std::set<std::string> seen;
  size_t start = 0;
  // The loop runs while start <= size, so a final empty pair is reached. Empty pairs, as from "&&"
  // or a trailing '&', are skipped.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;
    const size_t equals = pair.find('=');
    std::string name, value;
    if (!Decode(pair.substr(0, equals), name) ||
        (equals != std::string_view::npos && !Decode(pair.substr(equals + 1), value))) {
      problems.push_back("'" + Shown(pair) + "' is not read: a malformed percent escape");
      continue;
    }
    const SettingKey* key = nullptr;
    // Names must match exactly, letter case included; the settings file ignores case.
    for (const SettingKey& k : SettingKeys)
      if (name == Utf16ToUtf8(k.Key)) key = &k;
    if (key == nullptr) {
      problems.push_back(UnknownKey(name));
      continue;
    }
    if (equals == std::string_view::npos) {
      problems.push_back(name + " has no value");
      continue;
    }
    // A name is marked seen before its value is checked, so "Type=&Type=3" reports Type as empty
    // and then as given twice.
    if (!seen.insert(name).second) {
      problems.push_back(name + " is given twice; the first is used");
      continue;
    }
    if (value.size() > MaxValueLength) {
      problems.push_back(name + " is not read: its value is " + std::to_string(value.size()) + " characters long");
      continue;
    }
    if (value.empty()) {
      problems.push_back(name + " is empty");
      continue;
    }
    // A converted value goes straight into settings; a later bad pair does not undo earlier ones.
    const std::string why = ReadValue(*key, value, settings);
    if (!why.empty()) {
      problems.push_back(name + " '" + Shown(value) + "' is " + why);
    } else if (const std::string otherwise = TakenOtherwise(*key, Utf8ToUtf16(value), settings);
               taken != nullptr && !otherwise.empty()) {
      taken->push_back(name + " '" + Shown(value) + "' is " + otherwise);
    }
  }
  return problems;
}

std::vector<std::string> AddressFindings(std::string_view query, RingSettings& settings) {
  std::vector<std::string> taken;
  std::vector<std::string> findings = ApplyQueryLeniently(query, settings, &taken);
  // Problems come before taken remarks, and each sentence is prefixed.
  findings.insert(findings.end(), taken.begin(), taken.end());
  for (std::string& finding : findings) finding.insert(0, "the address: ");
  return findings;
}

MaybeFailure ApplyQuery(std::string_view query, RingSettings& settings) {
  // Only a copy is changed, so settings change only when every pair is read. The failure names the
  // first problem; taken remarks are not failures.
  RingSettings result = settings;
  const std::vector<std::string> problems = ApplyQueryLeniently(query, result);
  if (!problems.empty()) return Failure(problems.front());
  settings = result;
  return std::nullopt;
}

MaybeFailure TakeCreaseAngle(std::string& query, double& angle) {
  constexpr std::string_view name = "crease=";
  std::string rest;
  std::optional<double> found;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string_view pair = std::string_view(query).substr(start, end - start);
    start = end + 1;
    // Pairs not starting with "crease=" are kept, joined by '&', with empty pairs dropped.
    if (pair.substr(0, name.size()) != name) {
      if (pair.empty()) continue;
      if (!rest.empty()) rest += '&';
      rest += pair;
      continue;
    }
    const std::string_view text = pair.substr(name.size());
    double value = 0;
    const auto [next, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A second crease fails before its value is checked.
    if (found) return Failure("crease is given twice");
    // The whole text must parse. Because of the negated range test, NaN is refused too.
    if (failed != std::errc() || next != text.data() + text.size() || !(value >= 0 && value <= MaxCreaseAngle))
      return Failure("crease '" + Shown(text) + "' is not an angle in degrees from 0 to " + NumberText(MaxCreaseAngle));
    found = value;
  }
  // On any failure, query and angle are left as they were; with no crease pair, angle keeps its
  // value.
  if (found) angle = *found;
  query = rest;
  return std::nullopt;
}

std::string QueryOf(const RingSettings& s) {
  std::string query;
  for (const SettingKey& key : SettingKeys) {
    if (!query.empty()) query += '&';
    // A blank in a key name is written as %20, which Decode turns back into a blank.
    for (char c : Utf16ToUtf8(key.Key)) query += c == ' ' ? std::string("%20") : std::string(1, c);
    query += '=';
    // As a settings file writes it with a full stop, its "+" escaped (a "+"
    // in a query is a blank).
    for (char c : SettingText(key, s, u'.')) query += c == '+' ? std::string("%2B") : std::string(1, c);
  }
  return query;
}
