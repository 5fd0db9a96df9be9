// A font at one pixel size and style, made from a family of the program's collection or
// from a system family name. Owns its FreeType library and face, caches each glyph's outline
// (and, for small glyphs, a coverage bitmap at whole-pixel positions) on first use.
// Not shared between threads: two threads drawing at once each make their own Font.
#pragma once

#include "platform/FontFamily.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orvanti::Platform {

struct SizeF {
    float Width = 0.0f;
    float Height = 0.0f;
};

enum class FontStyle { Regular, Bold };

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One glyph at the font's size: outline in pixels relative to the pen on the baseline,
// y downward, FreeType point tags.
struct FontGlyph {
    std::vector<float> X, Y;
    std::vector<char> Tags;
    std::vector<short> ContourEnds;
    bool EvenOdd = false;
    float Advance = 0.0f;
    float MinX = 0.0f, MinY = 0.0f, MaxX = 0.0f, MaxY = 0.0f;

    // Coverage at a whole-pixel pen: pixel (Left + i, Top + j) relative to the pen.
    bool CoverageBuilt = false;
    bool HasCoverage = false;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<uint8_t> Coverage;
};

class Font {
public:
    // Sizes outside this range are clamped: FreeType (and any sane canvas) stops there.
    static constexpr float kMinEmPx = 1.0f;
    static constexpr float kMaxEmPx = 16384.0f;
    static float ClampEmSize(float emPx); // NaN gives kMinEmPx

    // Throws FontError when the family has no usable face.
    static Font FromFamily(const FontFamily& family, float emPx, FontStyle style);
    // Through fontconfig; an unknown name gives the system's default family.
    // Throws FontError when no system font can be opened.
    static Font FromName(std::string_view familyName, float emPx, FontStyle style);

    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;
    ~Font();

    // The family this font belongs to; for a configured stand-in (Liberation Sans for
    // "Arial") the name that was asked for.
    const std::string& FamilyName() const;
    // Distinct for every font made in this run (caches key glyph masks by it).
    uint64_t Serial() const;
    float EmSize() const;
    FontStyle Style() const;
    bool IsSyntheticBold() const;
    float Ascent() const;     // pixels above the baseline
    float Descent() const;    // pixels below the baseline (positive)
    float LineHeight() const; // baseline to baseline

    // Typographic size: advances summed per line (trailing spaces count, no wrapping),
    // widest line by lines x LineHeight. Empty text gives 0 x 0.
    SizeF MeasureString(std::string_view utf8);
    float Advance(char32_t codePoint);

    const FontGlyph& Glyph(char32_t codePoint);
    // The glyph with its coverage bitmap built (HasCoverage false when too large to cache).
    const FontGlyph& GlyphWithCoverage(char32_t codePoint);

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace Orvanti::Platform
