#include "settings/DecimalSeparator.h"

namespace {
// Initialised while the module loads, before any export can be called.
const char16_t LoadedSeparator = QueryDecimalSeparator();
}  // namespace

char16_t DecimalSeparator() { return LoadedSeparator; }
