// The text raster both blob text effects sample: a fixed-size bitmap on which a text is
// drawn white on opaque black, centred, shrunk (never enlarged) to fit a box, then read
// back; plus the font with its fallbacks (collection family, system family, "Arial") and
// the lit-sample counting of the sampling grid. One instance per effect, one thread at a
// time; fonts are not shared, so the load thread may draw while the main thread draws too.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Font.h"
#include "rendering/TextBitmap.h"

namespace Orvanti::Effects::Sources {

class BlobTextRaster {
public:
    static constexpr int kLitLuma = 96; // a grid sample is lit at 96/255 coverage or more

    BlobTextRaster(int width, int height) : Width(width), Height(height) {}

    // Creates the bitmap and the pixel array once (again after Dispose); a failure of the
    // text service propagates. True when both exist.
    bool EnsureRaster();
    // Makes the font unless the key (name, size with one decimal, B/R) is unchanged.
    // Only the last fallback, "Arial", may throw.
    void EnsureFont(const std::optional<std::string>& familyName, float pixelSize, bool bold);
    // Draws `text` at `pixelSize` (shrunk to fit fitWidth × fitHeight) and reads it back.
    void DrawFitted(std::string_view text, const std::optional<std::string>& familyName, float pixelSize, bool bold,
                    float fitWidth, float fitHeight);
    // Lit samples on the grid x, y = 0, step, 2·step … inside the raster.
    int CountSamples(int step, int minLuma) const;

    // Box of the placed samples (maxima below minima when none was placed).
    struct SampleBox {
        int Count = 0;
        int MinX = 0, MaxX = -1, MinY = 0, MaxY = -1;
    };
    // Walks the grid rows, then columns, and hands every lit sample to place(index, x, y)
    // until `capacity` are placed (a full array ends the row, and so the rest).
    template <class Place>
    SampleBox PlaceLitSamples(int step, int capacity, Place&& place) const {
        SampleBox box{0, Width, -1, Height, -1};
        if (step < 1) return box;
        for (int y = 0; y < Height; y += step) {
            for (int x = 0; x < Width && box.Count < capacity; x += step) {
                if (Lum(Pixels[static_cast<size_t>(y) * Width + x]) < kLitLuma) continue;
                place(box.Count++, x, y);
                box.MinX = x < box.MinX ? x : box.MinX;
                box.MaxX = x > box.MaxX ? x : box.MaxX;
                box.MinY = y < box.MinY ? y : box.MinY;
                box.MaxY = y > box.MaxY ? y : box.MaxY;
            }
        }
        return box;
    }
    // Releases the font, then the drawing surface and bitmap; the keys stay.
    void Dispose();

    static int Lum(uint32_t pixel) {
        return static_cast<int>((77u * ((pixel >> 16) & 255u) + 150u * ((pixel >> 8) & 255u) + 29u * (pixel & 255u)) >> 8);
    }

    const int Width;
    const int Height;
    std::unique_ptr<Platform::TextBitmap> Bitmap;
    std::vector<uint32_t> Pixels;             // copy of the bitmap after the last drawing
    std::optional<Platform::Font> TextFont;
    std::string FontKey;
};

// Appends a number with a fixed count of decimals, independent of the locale ("0.620",
// "NaN"), without a temporary string.
void AppendFixedDecimals(std::string& out, float value, int decimals);

} // namespace Orvanti::Effects::Sources
