// Families installed on the system, found through fontconfig. A name fontconfig does not
// know gives its default family; a metric-compatible stand-in that fontconfig's own
// configuration binds to the name (Liberation Sans for "Arial") counts as that family.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Orvanti::Platform {

struct SystemFontMatch {
    std::string FilePath;
    int FaceIndex = 0;
    std::string FamilyName;  // the family of the file found
    bool IsBold = false;     // the file's own weight is bold or heavier
    bool IsStandIn = false;  // a configured substitute for the name asked for
};

class SystemFonts {
public:
    // Serialised internally and cached per (name, bold); none when fontconfig finds nothing.
    static std::optional<SystemFontMatch> Match(std::string_view familyName, bool bold);
};

} // namespace Orvanti::Platform
