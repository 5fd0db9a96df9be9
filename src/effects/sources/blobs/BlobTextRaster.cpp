/*
 * Draws a text string white on opaque black into a fixed-size bitmap, shrinking the font until the
 * measured text fits a box, then copies the pixels into Pixels for grid sampling. EnsureRaster
 * must have returned true before DrawFitted, which dereferences Bitmap without a check. EnsureFont
 * caches one font under a key, so repeated draws with unchanged family, size and weight reuse it.
 * CountSamples and PlaceLitSamples then read Pixels through the same Lum weights.
 */
#include "effects/sources/blobs/BlobTextRaster.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/BundledFonts.h"

namespace Orvanti::Effects::Sources {

using Platform::Font;
using Platform::FontError;
using Platform::FontStyle;

// NaN and infinities are spelled out as words instead of going through to_chars; the value is
// widened to double and written with exactly `decimals` digits, so 0.62f with 3 gives "0.620".
void AppendFixedDecimals(std::string& out, float value, int decimals) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "Infinity" : "-Infinity";
        return;
    }
    char buffer[400]; // the largest float written in full with a few decimals fits
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, decimals);
    // A to_chars failure appends a single '?' so the key still gets a field.
    if (result.ec == std::errc{}) out.append(buffer, result.ptr);
    else out += '?';
}

// Bitmap is null only before the first call and after Dispose, so the bitmap and the zeroed Width
// × Height pixel array are made only then.
bool BlobTextRaster::EnsureRaster() {
    if (!Bitmap) {
        Bitmap = std::make_unique<Platform::TextBitmap>(Width, Height);
        Pixels.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height), 0u);
    }
    return !Bitmap->IsDisposed();
}

// The key keeps one decimal of the size, so 37.46 and 37.54 both become "37.5" and share a font.
// Because the early return also needs TextFont, a throw from the last fallback leaves no font, and
// the next call retries even though FontKey already holds the key.
void BlobTextRaster::EnsureFont(const std::optional<std::string>& familyName, float pixelSize, bool bold) {
    std::string key = familyName.value_or("");
    key += '|';
    AppendFixedDecimals(key, pixelSize, 1);
    key += bold ? "|B" : "|R";
    if (TextFont && key == FontKey) return;
    TextFont.reset();
    FontKey = std::move(key);
    // Font sizes are clamped by Font to what the font engine accepts (NaN gives its minimum).
    const FontStyle style = bold ? FontStyle::Bold : FontStyle::Regular;
    const std::string name = familyName.value_or("");
    if (const Platform::FontFamily* family = Core::BundledFonts::FindFamily(name)) {
        try {
            TextFont.emplace(Font::FromFamily(*family, pixelSize, style));
            return;
        } catch (const FontError&) {
        }
    }
    // A system family is tried only when the name has a non-whitespace character.
    if (name.find_first_not_of(" \t\r\n\f\v") != std::string::npos) {
        try {
            TextFont.emplace(Font::FromName(name, pixelSize, style));
            return;
        } catch (const FontError&) {
        }
    }
    TextFont.emplace(Core::BundledFonts::MakeFont("Arial", pixelSize, style));
}

// Example: text measuring 600 × 100 in a 471.04 × 176.64 box gives fx 0.785 and fy 1.77, so the
// font is remade at 0.785 of the size. A measured side of 1 pixel or less counts as ratio 1, which
// avoids dividing by a near-zero size.
void BlobTextRaster::DrawFitted(std::string_view text, const std::optional<std::string>& familyName, float pixelSize,
                                bool bold, float fitWidth, float fitHeight) {
    EnsureFont(familyName, pixelSize, bold);
    if (TextFont) {
        const Platform::SizeF size = Platform::TextBitmap::Measure(text, *TextFont);
        const float fx = size.Width > 1.0f ? fitWidth / size.Width : 1.0f;
        const float fy = size.Height > 1.0f ? fitHeight / size.Height : 1.0f;
        const float fit = std::min(fx, fy);
        if (fit < 1.0f) EnsureFont(familyName, pixelSize * fit, bold);
    }
    Bitmap->Clear(0xFF000000u);
    if (TextFont)
        Bitmap->DrawInRectangle(text, *TextFont, 0xFFFFFFFFu,
                                Platform::RectF{0.0f, 0.0f, static_cast<float>(Width), static_cast<float>(Height)});
    Bitmap->ReadBack(Pixels);
}

int BlobTextRaster::CountSamples(int step, int minLuma) const {
    // Returns 0 before EnsureRaster has sized Pixels. A 512 × 192 raster with step 4 has 128 × 48
    // = 6144 grid points.
    if (step < 1 || Pixels.size() < static_cast<size_t>(Width) * static_cast<size_t>(Height)) return 0;
    int count = 0;
    for (int y = 0; y < Height; y += step)
        for (int x = 0; x < Width; x += step)
            if (Lum(Pixels[static_cast<size_t>(y) * Width + x]) >= minLuma) ++count;
    return count;
}

// Pixels and FontKey survive, and a later EnsureRaster makes a fresh bitmap.
void BlobTextRaster::Dispose() {
    TextFont.reset();
    if (Bitmap) Bitmap->Dispose();
    Bitmap.reset();
}

} // namespace Orvanti::Effects::Sources
