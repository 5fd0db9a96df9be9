#include "app/RegionalFormat.h"

#include <cstdio>
#include <locale>

namespace Orvanti {

namespace {
char ReadDecimalSeparator() {
    try {
        const std::locale user("");
        return std::use_facet<std::numpunct<char>>(user).decimal_point();
    } catch (const std::exception&) {
        return '.'; // a locale named in the environment but not generated on this system
    }
}
} // namespace

char RegionalDecimalSeparator() {
    static const char separator = ReadDecimalSeparator();
    return separator;
}

std::string FormatFixed(double value, int decimals, char decimalSeparator) {
    // snprintf formats with the "C" numeric locale: the program never calls setlocale.
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string text(buf, n > 0 && n < static_cast<int>(sizeof buf) ? static_cast<size_t>(n) : 0);
    for (char& c : text)
        if (c == '.') c = decimalSeparator;
    return text;
}

} // namespace Orvanti
