/*
 * Keeps one font keyed by name, clamped size and weight. Ensure rebuilds the key into a reused
 * buffer and returns the held font on a match. Otherwise it drops the font and calls Make, which
 * fills font_ or leaves it empty.
 */
#include "effects/sources/text/TextFontSlot.h"

#include <charconv>
#include <ostream>

#include "platform/BundledFonts.h"
#include "core/Numeric.h"

namespace Orvanti::Effects::Sources {

TextFontSlot::TextFontSlot(std::ostream& warnings) : warnings_(warnings) {}

Platform::Font* TextFontSlot::Ensure(std::string_view name, float sizePx, bool bold) {
    const float size = Platform::Font::ClampEmSize(sizePx);
    char number[48];
    // One fixed decimal, so 24.04 and 24.0 both give the key part 24.0 and share one font.
    const auto written = std::to_chars(number, number + sizeof number, size, std::chars_format::fixed, 1);
    wantedKey_.clear();
    wantedKey_.append(name).append("|").append(number, written.ptr).append(bold ? "|B" : "|R");
    if (font_ && wantedKey_ == key_) return &*font_;
    // Reset before Make, so a failed build returns null rather than the previous font; because
    // font_ stays empty, the next Ensure with the same key tries again.
    font_.reset();
    key_ = wantedKey_;
    Make(name, size, bold);
    return font_ ? &*font_ : nullptr;
}

void TextFontSlot::Release() {
    font_.reset();
    key_.clear();
}

void TextFontSlot::Make(std::string_view name, float size, bool bold) {
    const Platform::FontStyle style = bold ? Platform::FontStyle::Bold : Platform::FontStyle::Regular;
    if (const Platform::FontFamily* family = Core::BundledFonts::FindFamily(name)) {
        try {
            font_.emplace(Platform::Font::FromFamily(*family, size, style));
            ++FontsMade;
            // The bundled path returns here, before the substitute check, so it never warns.
            return;
        } catch (const Platform::FontError&) {
            // a family without a usable face falls through to the system lookup
        }
    }
    try {
        font_.emplace(Platform::Font::FromName(name, size, style));
    } catch (const Platform::FontError&) {
        try {
            font_.emplace(Platform::Font::FromName("Arial", size, style));
        } catch (const Platform::FontError&) {
            return;
        }
    }
    ++FontsMade;
    // The check is case-insensitive: a system font found under the requested name stays silent,
    // while Arial standing in for another name warns.
    if (!Core::Num::EqualsIgnoreCase(font_->FamilyName(), name))
        warnings_ << "[TextEffect] Font '" << name << "' niet gevonden (geen bundled, geen systeem). "
                  << "Fallback: '" << font_->FamilyName() << "'. Voeg toe aan Assets/Fonts/ voor exacte rendering.\n"
                  << std::flush;
}

} // namespace Orvanti::Effects::Sources
