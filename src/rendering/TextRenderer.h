// The drawing surface the text paths use: strings and anti-aliased rectangles blended
// source-over in straight alpha into a caller's 0xAARRGGBB pixels, under an affine
// transform stack. Pixel (x, y) covers [x, x+1) x [y, y+1).
// Under a pure translation glyph origins snap to whole pixels (grid-fitted, hinted text
// from cached coverage); any scale or rotation fills the transformed outline instead.
// One instance per thread; it owns its rasteriser. It does not own the pixels.
#pragma once

#include "platform/Font.h"
#include "platform/GlyphRasterCache.h"

#include <cstdint>
#include <array>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace Orvanti::Rendering {
class FrameBuffer;
}

namespace Orvanti::Platform {

class OutlineRaster;

struct PointF {
    float X = 0.0f;
    float Y = 0.0f;
};

struct RectF {
    float X = 0.0f;
    float Y = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;
};

class TextRenderer {
public:
    TextRenderer(uint32_t* pixels, int width, int height, int strideInPixels);
    explicit TextRenderer(Rendering::FrameBuffer& target);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    void SetTarget(uint32_t* pixels, int width, int height, int strideInPixels);
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Every pixel becomes argb (no blending).
    void Clear(uint32_t argb);

    // Each call applies before the transforms already set, so Translate, Rotate, Scale in
    // that order scale a point first, then rotate it, then translate it.
    void TranslateTransform(float dx, float dy);
    void RotateTransform(float degreesClockwise); // clockwise on screen (y down)
    void ScaleTransform(float sx, float sy);
    void ResetTransform();
    void Save();    // pushes the transform
    void Restore(); // pops it; with nothing saved the transform resets

    void FillRectangle(uint32_t argb, float x, float y, float width, float height);

    // Lines split at '\n'. Top-left of the first line's box at origin, lines left-aligned.
    void DrawString(std::string_view utf8, Font& font, uint32_t argb, PointF origin);
    // The block centred on the point, each line centred horizontally.
    void DrawStringCentered(std::string_view utf8, Font& font, uint32_t argb, PointF centre);
    // Centred in the rectangle (no wrapping, not clipped to it).
    void DrawString(std::string_view utf8, Font& font, uint32_t argb, const RectF& layout);

    // One character with the top-left of its line box at topLeft (same as a one-character DrawString).
    void DrawCodePoint(char32_t codePoint, Font& font, uint32_t argb, PointF topLeft);
    // The character drawn once per offset, each copy moved by whole device pixels after the
    // current transform, in the order given: the picture equals that many DrawCodePoint calls.
    // Copies of one colour merge into one mask (the product of what each copy lets through),
    // so the result differs from drawing them in turn only by 8-bit rounding.
    void DrawCodePointCopies(char32_t codePoint, Font& font, uint32_t argb, PointF topLeft,
                             std::span<const std::array<int, 2>> deviceOffsets);

    // Glyph copies asked for, and the glyph mask cache's hits and misses, since construction.
    struct DrawCounts {
        long GlyphCopies = 0;
        long CacheHits = 0;
        long CacheMisses = 0;
    };
    DrawCounts Counts() const;

private:
    struct Matrix {
        double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0; // x' = A x + C y + E, y' = B x + D y + F
    };
    enum class Align { Left, Center };

    void DrawLines(std::string_view utf8, Font& font, uint32_t argb, float left, float top, Align align);
    void DrawGlyph(Font& font, char32_t codePoint, double penX, double baseline);
    void BlitMask(const GlyphRaster& mask, int originX, int originY);
    // Merged copies into m_maskScratch when they come grouped by row; false leaves it to the
    // plain product over every copy.
    bool MergeByRowGroups(const GlyphRaster& base, std::span<const std::array<int, 2>> offsets, int minDx, int minDy,
                          int width, int height, const std::array<float, 256>& pass);
    // The glyph's coverage at the pen under the current transform, with its whole-pixel
    // origin and cache key; false when it is too large to keep as a mask.
    bool ResolveMask(Font& font, char32_t codePoint, double penX, double baseline, GlyphRaster& mask, int& originX,
                     int& originY, GlyphRasterKey& key);
    void FillPath(const float* xs, const float* ys, const char* tags, const short* contourEnds, int pointCount,
                  int contourCount, bool evenOdd);
    bool IsTranslationOnly() const;

    uint32_t* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    Matrix m_transform;
    std::vector<Matrix> m_saved;
    std::unique_ptr<OutlineRaster> m_raster;
    std::vector<float> m_scratchX, m_scratchY;
    GlyphRasterCache m_masks;
    std::vector<uint8_t> m_maskScratch;
    std::vector<float> m_rowProducts; // merged copies: one plane per column set
    long m_glyphCopies = 0;
    struct BlendContext;
    std::unique_ptr<BlendContext> m_blend;
};

} // namespace Orvanti::Platform
