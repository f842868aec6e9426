// The settings of a view as a web address carries them: the query string
// names the settings file's keys, percent-encoded, as in
// "Columns=5&R1=12.5", a blank in a key as %20.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/common/Failure.h"
#include "uCSType/RingSettings.h"

// Eight keys and their values take far fewer characters than this.
constexpr size_t MaxQueryLength = 2048;

// Why a query of this many characters is not read.
std::string QueryTooLong(size_t length);

// Overlays the keys the query names on settings, as a person's link is read:
// each key that is one of the eight (spelled as in the file) with a value of
// its kind (as the module's rule of the kind reads it, with a full stop as
// the decimal separator) is applied, the first of a key
// given twice wins, and everything else is passed over with one line saying
// why ("Twist is not a key; did you mean Twsit?"), which this returns. Keys
// the query does not name keep their value. Values applied but not as
// written ("Crystallized '2' is taken as 1 (on): ...") are added to taken
// when given.
std::vector<std::string> ApplyQueryLeniently(std::string_view query, RingSettings& settings,
                                             std::vector<std::string>* taken = nullptr);

// What the page lists about a person's link as it applies it: each problem
// and each value taken other than as written, after "the address: ".
std::vector<std::string> AddressFindings(std::string_view query, RingSettings& settings);

// The same for a program's request: any such problem refuses the whole
// query: fails with the first problem, settings unchanged.
[[nodiscard]] MaybeFailure ApplyQuery(std::string_view query, RingSettings& settings);

// A mesh's query may give the crease angle of its normals beside the
// settings, as "crease=45", in degrees from 0 to MaxCreaseAngle. Takes that
// pair out of query and sets angle; fails, query and angle unchanged, when
// the value is no such angle or given twice.
[[nodiscard]] MaybeFailure TakeCreaseAngle(std::string& query, double& angle);

// The query that gives exactly these settings, all eight keys.
std::string QueryOf(const RingSettings& settings);
