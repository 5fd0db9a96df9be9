// The text drawing service of the loading screen and the blob text effects: a width × height
// 32-bit ARGB bitmap (straight alpha) with a drawing surface on it (anti-aliased, grid-fitted
// text through TextRenderer), cleared to one colour, strings measured without a layout
// limit and drawn centred on a point or in a rectangle, pixels read back row-major.
// Fonts stay with the caller (BundledFonts / Font); one bitmap per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Font.h"
#include "rendering/TextRenderer.h"

namespace Orvanti::Platform {

class TextBitmap {
public:
    // Larger bitmaps are refused rather than attempted.
    static constexpr int kMaxEdge = 16384;

    // Throws std::invalid_argument for an edge below 1 or above kMaxEdge.
    TextBitmap(int width, int height);
    ~TextBitmap();
    TextBitmap(const TextBitmap&) = delete;
    TextBitmap& operator=(const TextBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool IsDisposed() const { return surface_ == nullptr; }

    // Every pixel becomes argb.
    void Clear(uint32_t argb);
    // Width and height of the text (trailing spaces count, no wrapping, no layout limit).
    static SizeF Measure(std::string_view utf8, Font& font);
    // The text block centred horizontally and vertically on the point, solid colour.
    void DrawCentered(std::string_view utf8, Font& font, uint32_t argb, PointF centre);

    // The bitmap's pixels, row-major; empty once disposed.
    std::span<const uint32_t> Pixels() const { return pixels_; }
    // Copies all width × height pixels into `out`, growing it when too small.
    void ReadBack(std::vector<uint32_t>& out) const;

    // Releases the drawing surface, then the bitmap; later drawing does nothing.
    void Dispose();

private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
    std::unique_ptr<TextRenderer> surface_;
};

} // namespace Orvanti::Platform
