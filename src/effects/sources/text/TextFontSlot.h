// The one font of the text layer: made again only when its key (name, size with one
// decimal, weight) changes. Lookup order: the program's own collection, then the system by
// name, then "Arial"; a substitute family is reported on the warning stream each time
// such a font is made.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Font.h"

namespace Orvanti::Effects::Sources {

class TextFontSlot {
public:
    explicit TextFontSlot(std::ostream& warnings);

    // The font for this name, em size in pixels and weight, or null when none can be made.
    // Sizes are clamped to the font's range first (NaN gives the smallest).
    Platform::Font* Ensure(std::string_view name, float sizePx, bool bold);
    // Forgets the font; the next Ensure makes it again.
    void Release();

    const std::string& Key() const { return key_; }
    // Fonts made since construction.
    long FontsMade = 0;

private:
    void Make(std::string_view name, float sizePx, bool bold);

    std::ostream& warnings_;
    std::string key_;
    std::string wantedKey_; // reused buffer
    std::optional<Platform::Font> font_;
};

} // namespace Orvanti::Effects::Sources
