// The settings of a view as a web address carries them: the query string
// names the settings file's keys, percent-encoded, as in
// "Columns=5&Twsit=2&Aspect%20rate=1".
#pragma once

#include <string>
#include <string_view>

#include "uCSType/RingSettings.h"

// Eight keys and their values take far fewer characters than this.
constexpr size_t MaxQueryLength = 2048;

// Overlays the keys the query names on settings; keys it does not name keep
// their value. Returns false, settings unchanged, with a one-line reason, for
// a key that is not one of the eight (spelled as in the file), a key given
// twice, a value that is not a number of the key's kind (a whole number in
// the signed 32-bit range, or for "R1" and "R2" a finite decimal number with
// a full stop), or a value or query too long to be one.
bool ApplyQuery(std::string_view query, RingSettings& settings, std::string& error);

// The query that gives exactly these settings, all eight keys.
std::string QueryOf(const RingSettings& settings);
