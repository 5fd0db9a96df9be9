// Coverage masks of glyphs drawn under a scale or rotation, and of a glyph's many copies
// merged into one mask (a glow halo), kept for reuse so a frame of text does not raster
// the same glyph again for every copy. Bounded: one arena of fixed size and a fixed table;
// when either is full everything is dropped and filling starts over, so after the first
// use nothing is allocated. One instance per drawing surface (per thread): no locking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Orvanti::Platform {

struct GlyphRasterKey {
    uint64_t Font = 0;        // Font::Serial()
    uint32_t CodePoint = 0;
    uint32_t Kind = 0;        // what the mask is (transformed glyph, merged copies)
    double A = 1, B = 0, C = 0, D = 1; // linear part of the device transform
    int32_t SubX = 0, SubY = 0;        // sub-pixel position, in 1/kSubpixelSteps
    uint64_t Extra = 0;                // e.g. the copies' offsets and brush alpha
    bool operator==(const GlyphRasterKey&) const = default;
};

// Coverage 0..255 of Width × Height pixels, pixel (Left + i, Top + j) relative to a whole-pixel origin.
struct GlyphRaster {
    const uint8_t* Coverage = nullptr;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

class GlyphRasterCache {
public:
    static constexpr size_t kArenaBytes = size_t(8) << 20;
    static constexpr size_t kSlots = 4096;          // power of two; at most half are filled
    static constexpr int kMaxMaskPixels = 1 << 20;  // larger masks are not kept
    static constexpr int kSubpixelSteps = 16;

    GlyphRasterCache();
    ~GlyphRasterCache();

    // The mask stored under the key, or null. Valid until the next Store.
    const GlyphRaster* Find(const GlyphRasterKey& key);
    // Copies the mask in; null when it is too large to keep. May drop every earlier mask.
    const GlyphRaster* Store(const GlyphRasterKey& key, const uint8_t* coverage, int left, int top, int width,
                             int height);
    void Clear();

    long Hits = 0;
    long Misses = 0;

private:
    struct Slot {
        bool Used = false;
        GlyphRasterKey Key;
        GlyphRaster Raster;
    };
    size_t SlotOf(const GlyphRasterKey& key) const;

    std::unique_ptr<uint8_t[]> arena_;
    size_t arenaUsed_ = 0;
    std::vector<Slot> slots_;
    size_t used_ = 0;
};

} // namespace Orvanti::Platform
