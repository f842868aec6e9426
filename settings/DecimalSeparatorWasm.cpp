// A WebAssembly module has no locale: the page or program that runs it says
// which decimal separator its settings files are written with (a full stop
// unless it says otherwise), as a user's locale does for the native module.
#include "settings/DecimalSeparator.h"
#include "settings/DecimalSeparatorWasm.h"

namespace {
char16_t ChosenSeparator = u'.';
}  // namespace

void ChooseDecimalSeparator(char16_t separator) { ChosenSeparator = separator != 0 ? separator : u'.'; }

char16_t DecimalSeparator() { return ChosenSeparator; }

char16_t QueryDecimalSeparator() { return ChosenSeparator; }
