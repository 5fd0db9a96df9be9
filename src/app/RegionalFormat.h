// Numbers as the user reads them: fixed decimals with the decimal separator of the
// user's regional settings (the C++ locale named by LC_ALL / LC_NUMERIC / LANG).
// Only the separator is taken over; no digit grouping, so "1280" never becomes "1,280".
#pragma once

#include <string>

namespace Orvanti {

// Read once from the environment; '.' when the named locale is not installed.
char RegionalDecimalSeparator();

// Rounded to `decimals` places ("0.0", "0.000", "0" for 0).
std::string FormatFixed(double value, int decimals, char decimalSeparator);

} // namespace Orvanti
