// The WebAssembly build's stand-in for the user's locale: the separator that
// DecimalSeparator() and QueryDecimalSeparator() answer from now on (0 gives
// a full stop).
#pragma once

void ChooseDecimalSeparator(char16_t separator);
