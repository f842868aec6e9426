// The decimal separator of floating-point settings: the first UTF-16 unit of
// the user's default locale's separator, or a full stop when the locale
// cannot supply one. Fixed once when the module is loaded and never
// refreshed while it stays loaded.
#pragma once

char16_t DecimalSeparator();

// Asks the platform for the user's default separator; used once, at load.
char16_t QueryDecimalSeparator();
