/*
 * Draws text and filled shapes into a caller-owned 32-bit pixel surface by blending a
 * straight-alpha brush through coverage. Outlines go to OutlineRaster, whose span callback
 * (BlendContext::Span) blends each covered run, so every draw must load the brush, pixels and
 * stride into m_blend before filling. Glyphs are placed through a 2×3 affine transform. With
 * translation only, they snap to whole pixels and reuse the font's hinted coverage. Otherwise they
 * are rastered into masks cached by linear part and subpixel phase. Several copies of one glyph at
 * device offsets are merged into one cached mask and blitted once.
 */
#include "rendering/TextRenderer.h"

#include "platform/OutlineRaster.h"
#include "platform/StraightAlpha.h"
#include "platform/Utf8.h"
#include "rendering/ParallelRender.h"
#include "rendering/FrameBuffer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orvanti::Platform {

namespace {

constexpr char kOnCurveTag = 1; // FreeType's FT_CURVE_TAG_ON

} // namespace

// Target and brush read by the span callback; the draw methods refresh all three before each fill.
struct TextRenderer::BlendContext {
    uint32_t* Pixels = nullptr;
    int Stride = 0;
    StraightBrush Brush;

    // Called by the rasteriser for each covered run of a row: blends the brush over `length`
    // pixels from column x, weighted by the run's coverage.
    static void Span(void* context, int row, int x, int length, uint8_t coverage) {
        auto* self = static_cast<BlendContext*>(context);
        uint32_t* p = self->Pixels + static_cast<size_t>(row) * static_cast<size_t>(self->Stride) + x;
        for (int i = 0; i < length; ++i) p[i] = BlendStraightOver(p[i], self->Brush, coverage);
    }
};

// The rasteriser and blend context exist before SetTarget, so an unusable target still leaves a
// renderer whose draws do nothing.
TextRenderer::TextRenderer(uint32_t* pixels, int width, int height, int strideInPixels)
    : m_raster(std::make_unique<OutlineRaster>()), m_blend(std::make_unique<BlendContext>()) {
    SetTarget(pixels, width, height, strideInPixels);
}

// A frame buffer's rows are packed, so its stride is its width.
TextRenderer::TextRenderer(Rendering::FrameBuffer& target)
    : TextRenderer(target.Data(), target.Width, target.Height, target.Width) {}

TextRenderer::~TextRenderer() = default;

void TextRenderer::SetTarget(uint32_t* pixels, int width, int height, int strideInPixels) {
    // Null pixels, an empty size or a stride shorter than a row zero all four fields. Clear then
    // loops over nothing, and each draw returns at its null-pixel check.
    const bool usable = pixels && width > 0 && height > 0 && strideInPixels >= width;
    m_pixels = usable ? pixels : nullptr;
    m_width = usable ? width : 0;
    m_height = usable ? height : 0;
    m_stride = usable ? strideInPixels : 0;
}

void TextRenderer::Clear(uint32_t argb) {
    // Fills row by row, so any padding beyond m_width in each stride stays untouched.
    for (int y = 0; y < m_height; ++y) std::fill_n(m_pixels + static_cast<size_t>(y) * m_stride, m_width, argb);
}

// Moves the origin along the current local axes (E += A·dx + C·dy), so it acts before any earlier
// rotation or scale. For example, after ScaleTransform(2, 2), a dx of 3 shifts the output by 6
// device pixels.
void TextRenderer::TranslateTransform(float dx, float dy) {
    Matrix& m = m_transform;
    m.E += m.A * dx + m.C * dy;
    m.F += m.B * dx + m.D * dy;
}

// Turns the local axes, composing the rotation before the existing transform. The old matrix is
// copied because each new entry reads two old ones.
void TextRenderer::RotateTransform(float degreesClockwise) {
    const double radians = static_cast<double>(degreesClockwise) * std::numbers::pi / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    Matrix& m = m_transform;
    const Matrix old = m;
    // With y down, (1, 0) turning to (cos, sin) is clockwise on screen.
    m.A = old.A * c + old.C * s;
    m.B = old.B * c + old.D * s;
    m.C = -old.A * s + old.C * c;
    m.D = -old.B * s + old.D * c;
}

// Scales the local x axis (A, B) and y axis (C, D); the translation E, F is unchanged.
void TextRenderer::ScaleTransform(float sx, float sy) {
    Matrix& m = m_transform;
    m.A *= sx;
    m.B *= sx;
    m.C *= sy;
    m.D *= sy;
}

void TextRenderer::ResetTransform() { m_transform = Matrix{}; }

void TextRenderer::Save() { m_saved.push_back(m_transform); }

// An unbalanced Restore falls back to the identity instead of failing.
void TextRenderer::Restore() {
    if (m_saved.empty()) {
        ResetTransform();
        return;
    }
    m_transform = m_saved.back();
    m_saved.pop_back();
}

bool TextRenderer::IsTranslationOnly() const {
    // Exact comparisons: any rotation or scale, however slight, sends glyphs down the transformed
    // path. So does a non-finite offset, which that path then rejects.
    return m_transform.A == 1.0 && m_transform.B == 0.0 && m_transform.C == 0.0 && m_transform.D == 1.0 &&
           std::isfinite(m_transform.E) && std::isfinite(m_transform.F);
}

void TextRenderer::FillPath(const float* xs, const float* ys, const char* tags, const short* contourEnds,
                            int pointCount, int contourCount, bool evenOdd) {
    // Clipped to the target size; the caller must have filled m_blend first.
    m_raster->Fill(xs, ys, tags, contourEnds, pointCount, contourCount, evenOdd, m_width, m_height,
                   &BlendContext::Span, m_blend.get());
}

void TextRenderer::FillRectangle(uint32_t argb, float x, float y, float width, float height) {
    // No target or a fully transparent colour means nothing to draw.
    if (!m_pixels || (argb >> 24) == 0) return;
    // The negated tests reject NaN sizes as well as zero or negative ones.
    if (!(width > 0.0f) || !(height > 0.0f) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) ||
        !std::isfinite(height))
        return;
    const Matrix& m = m_transform;
    // Corners go round in order, so the quad stays one closed contour under any transform.
    const double cornersX[4] = {x, x + width, x + width, x};
    const double cornersY[4] = {y, y, y + height, y + height};
    float xs[4], ys[4];
    // Mapped in double, then narrowed to the float coordinates the rasteriser takes.
    for (int i = 0; i < 4; ++i) {
        xs[i] = static_cast<float>(m.A * cornersX[i] + m.C * cornersY[i] + m.E);
        ys[i] = static_cast<float>(m.B * cornersX[i] + m.D * cornersY[i] + m.F);
    }
    // Four straight, on-curve points in one contour ending at index 3, filled with the nonzero
    // rule.
    static constexpr char kTags[4] = {kOnCurveTag, kOnCurveTag, kOnCurveTag, kOnCurveTag};
    static constexpr short kEnds[1] = {3};
    m_blend->Pixels = m_pixels;
    m_blend->Stride = m_stride;
    m_blend->Brush = StraightBrush::From(argb);
    FillPath(xs, ys, kTags, kEnds, 4, 1, false);
}

void TextRenderer::DrawString(std::string_view utf8, Font& font, uint32_t argb, PointF origin) {
    DrawLines(utf8, font, argb, origin.X, origin.Y, Align::Left);
}

void TextRenderer::DrawStringCentered(std::string_view utf8, Font& font, uint32_t argb, PointF centre) {
    // The whole block is measured for the vertical centre; DrawLines centres each line
    // horizontally itself.
    const SizeF block = font.MeasureString(utf8);
    DrawLines(utf8, font, argb, centre.X, centre.Y - block.Height * 0.5f, Align::Center);
}

void TextRenderer::DrawString(std::string_view utf8, Font& font, uint32_t argb, const RectF& layout) {
    // Centres the text in the rectangle; nothing clips the text to it.
    DrawStringCentered(utf8, font, argb, {layout.X + layout.Width * 0.5f, layout.Y + layout.Height * 0.5f});
}


namespace {
constexpr uint32_t kHintedMask = 1;      // the font's own whole-pixel coverage
constexpr uint32_t kTransformedMask = 2; // rastered under a scale or rotation
// Merged masks use kMergedMask * 16 + the base kind, which keeps them apart from kinds 1 and 2.
constexpr uint32_t kMergedMask = 3;
constexpr int kMergeRowScratch = 4096; // widest merged row built on the stack      // copies of a base mask merged, Extra = offsets and alpha

// Rasteriser target that writes raw coverage bytes into a mask Width columns wide, with no
// blending.
struct CoverageTarget {
    uint8_t* Pixels;
    int Width;
    // Overwrites the run with its coverage. The mask is zeroed beforehand, so uncovered pixels
    // read 0.
    static void Span(void* context, int row, int x, int length, uint8_t coverage) {
        auto* self = static_cast<CoverageTarget*>(context);
        std::fill_n(self->Pixels + static_cast<size_t>(row) * static_cast<size_t>(self->Width) + x, length, coverage);
    }
};

// Folds the alpha, the offset count and every offset, in order, into a 64-bit key part by
// xor-and-multiply steps. Alpha is included because merged coverage bakes it in.
uint64_t OffsetsSignature(std::span<const std::array<int, 2>> offsets, uint32_t alpha) {
    uint64_t h = 1469598103934665603ull ^ alpha ^ (static_cast<uint64_t>(offsets.size()) << 8);
    for (const auto& o : offsets) {
        h = (h ^ static_cast<uint32_t>(o[0])) * 1099511628211ull;
        h = (h ^ static_cast<uint32_t>(o[1])) * 1099511628211ull;
    }
    return h;
}
} // namespace

// Glyph copies requested so far, plus the mask cache's hit and miss counts.
TextRenderer::DrawCounts TextRenderer::Counts() const { return {m_glyphCopies, m_masks.Hits, m_masks.Misses}; }

// Finds the coverage mask for one glyph and the device pixel its origin lands on. Returns false
// when the caller must fill the outline instead: no hinted coverage, too large, too far off the
// surface, or non-finite. Returns true with an empty mask for a glyph without an outline. The key
// is filled on every path so a merged key can derive from it.
bool TextRenderer::ResolveMask(Font& font, char32_t codePoint, double penX, double baseline, GlyphRaster& mask,
                               int& originX, int& originY, GlyphRasterKey& key) {
    key = {};
    key.Font = font.Serial();
    key.CodePoint = static_cast<uint32_t>(codePoint);
    if (IsTranslationOnly()) {
        // Grid fitting: the hinted glyph sits on whole pixels.
        const double deviceX = std::round(penX + m_transform.E);
        const double deviceY = std::round(baseline + m_transform.F);
        if (std::abs(deviceX) > 1e9 || std::abs(deviceY) > 1e9) return false;
        const FontGlyph& glyph = font.GlyphWithCoverage(codePoint);
        if (!glyph.HasCoverage) return false;
        // Hinted masks come straight from the font and are never stored in the cache.
        key.Kind = kHintedMask;
        mask = {glyph.Coverage.data(), glyph.Left, glyph.Top, glyph.Width, glyph.Height};
        originX = static_cast<int>(deviceX);
        originY = static_cast<int>(deviceY);
        return true;
    }
    const Matrix& m = m_transform;
    // Only the pen is mapped through the full transform; outline points below are mapped without E
    // and F, relative to the pen.
    const double tx = m.A * penX + m.C * baseline + m.E;
    const double ty = m.B * penX + m.D * baseline + m.F;
    if (!std::isfinite(m.A) || !std::isfinite(m.B) || !std::isfinite(m.C) || !std::isfinite(m.D) ||
        !std::isfinite(tx) || !std::isfinite(ty) || std::abs(tx) > 1e9 || std::abs(ty) > 1e9)
        return false;
    // Positions snap to 1/16 pixel (invisible) so a moving glyph still finds its mask.
    constexpr int kSteps = GlyphRasterCache::kSubpixelSteps;
    const double floorX = std::floor(tx), floorY = std::floor(ty);
    // The fraction is rounded to a step, and a full step carries into the origin. With 16 steps,
    // tx = 10.97 gives 15.52 → 16, so originX = 11 and subX = 0.
    int subX = static_cast<int>(std::lround((tx - floorX) * kSteps));
    int subY = static_cast<int>(std::lround((ty - floorY) * kSteps));
    originX = static_cast<int>(floorX) + subX / kSteps;
    originY = static_cast<int>(floorY) + subY / kSteps;
    subX %= kSteps;
    subY %= kSteps;
    key.Kind = kTransformedMask;
    // The font serial, code point, linear part and phase identify the raster, but the translation
    // does not. The same glyph at another whole-pixel position therefore hits the cache.
    key.A = m.A;
    key.B = m.B;
    key.C = m.C;
    key.D = m.D;
    key.SubX = subX;
    key.SubY = subY;
    if (const GlyphRaster* found = m_masks.Find(key)) {
        mask = *found;
        return true;
    }
    // Cache miss: the outline is transformed, shifted by the subpixel phase, and its device bounds
    // taken.
    const FontGlyph& glyph = font.Glyph(codePoint);
    if (glyph.X.empty()) {
        mask = {};
        return true; // nothing to draw
    }
    const size_t n = glyph.X.size();
    m_scratchX.resize(n);
    m_scratchY.resize(n);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (size_t i = 0; i < n; ++i) {
        const double x = m.A * glyph.X[i] + m.C * glyph.Y[i] + static_cast<double>(subX) / kSteps;
        const double y = m.B * glyph.X[i] + m.D * glyph.Y[i] + static_cast<double>(subY) / kSteps;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        m_scratchX[i] = static_cast<float>(x);
        m_scratchY[i] = static_cast<float>(y);
    }
    // Pixel bounds of the mask; left and top become the mask's offset from the origin.
    const double left = std::floor(minX), top = std::floor(minY);
    const double width = std::ceil(maxX) - left, height = std::ceil(maxY) - top;
    // Written negated so a NaN area is refused too.
    if (!(width * height <= GlyphRasterCache::kMaxMaskPixels)) return false;
    // FreeType reports span columns as 16-bit numbers: a wider mask (a glyph stretched flat)
    // would get spans at wrapped, negative columns.
    if (width > OutlineRaster::kMaxClipWidth) return false;
    // A mask reaching far past the surface (a glyph stretched thin and tall) would be rastered
    // whole, at a cost that follows its length; filled in place, it is cut to the surface.
    constexpr double kNear = OutlineRaster::kCutSlackPx;
    // Bounds are tested from the device origin; kCutSlackPx lets a mask reach a little past each
    // edge.
    if (originX + left < -kNear || originX + left + width > m_width + kNear || originY + top < -kNear ||
        originY + top + height > m_height + kNear)
        return false;
    // At least one pixel each way, for an outline that collapses to a point or a line.
    const int w = std::max(1, static_cast<int>(width)), h = std::max(1, static_cast<int>(height));
    // Points are moved so the mask's top-left corner is (0, 0).
    for (size_t i = 0; i < n; ++i) {
        m_scratchX[i] -= static_cast<float>(left);
        m_scratchY[i] -= static_cast<float>(top);
    }
    // Zeroed because the span callback writes only covered runs.
    m_maskScratch.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    CoverageTarget target{m_maskScratch.data(), w};
    m_raster->Fill(m_scratchX.data(), m_scratchY.data(), glyph.Tags.data(), glyph.ContourEnds.data(),
                   static_cast<int>(n), static_cast<int>(glyph.ContourEnds.size()), glyph.EvenOdd, w, h,
                   &CoverageTarget::Span, &target);
    // The cache keeps its own copy, since the scratch mask is reused by the next call; a refused
    // store makes the caller fill the outline instead.
    const GlyphRaster* stored =
        m_masks.Store(key, m_maskScratch.data(), static_cast<int>(left), static_cast<int>(top), w, h);
    if (!stored) return false;
    mask = *stored;
    return true;
}

void TextRenderer::BlitMask(const GlyphRaster& mask, int originX, int originY) {
    // Blends the brush already in m_blend through a mask placed at origin + (Left, Top). Rows and
    // columns outside the surface are cut, not wrapped, and zero-coverage pixels are skipped.
    const int x0 = originX + mask.Left;
    const int y0 = originY + mask.Top;
    const int colStart = std::max(0, -x0);
    const int colEnd = std::min(mask.Width, m_width - x0);
    const int rowStart = std::max(0, -y0);
    const int rowEnd = std::min(mask.Height, m_height - y0);
    const StraightBrush& brush = m_blend->Brush;
    for (int j = rowStart; j < rowEnd; ++j) {
        const uint8_t* coverage = mask.Coverage + static_cast<size_t>(j) * mask.Width;
        uint32_t* row = m_pixels + static_cast<size_t>(y0 + j) * m_stride + x0;
        for (int i = colStart; i < colEnd; ++i)
            if (coverage[i] != 0) row[i] = BlendStraightOver(row[i], brush, coverage[i]);
    }
}

// Draws one code point at the pen position plus each whole-pixel device offset, with the same
// result as drawing the copies in turn.
void TextRenderer::DrawCodePointCopies(char32_t codePoint, Font& font, uint32_t argb, PointF topLeft,
                                       std::span<const std::array<int, 2>> deviceOffsets) {
    // A transparent colour, a missing target or a non-finite position draws nothing; line breaks
    // have no glyph.
    if (!m_pixels || (argb >> 24) == 0 || !std::isfinite(topLeft.X) || !std::isfinite(topLeft.Y)) return;
    if (codePoint == U'\n' || codePoint == U'\r' || deviceOffsets.empty()) return;
    // Counted before a path is chosen, so fallback copies count too.
    m_glyphCopies += static_cast<long>(deviceOffsets.size());
    m_blend->Pixels = m_pixels;
    m_blend->Stride = m_stride;
    m_blend->Brush = StraightBrush::From(argb);
    // topLeft is the top of the line; the glyph sits on the baseline, one ascent below.
    const double baseline = static_cast<double>(topLeft.Y) + font.Ascent();

    GlyphRaster base;
    GlyphRasterKey key;
    int originX = 0, originY = 0;
    // Without a mask, each copy fills the outline with the translation moved by its offset, and
    // the transform is restored afterwards.
    if (!ResolveMask(font, codePoint, topLeft.X, baseline, base, originX, originY, key)) {
        // Too large to keep: each copy fills the outline.
        const Matrix saved = m_transform;
        for (const std::array<int, 2>& offset : deviceOffsets) {
            m_transform.E = saved.E + offset[0];
            m_transform.F = saved.F + offset[1];
            DrawGlyph(font, codePoint, topLeft.X, baseline);
        }
        m_transform = saved;
        return;
    }
    // A glyph without an outline (a space) comes back with no coverage.
    if (!base.Coverage) return;
    // A single copy needs no merging.
    if (deviceOffsets.size() == 1) {
        BlitMask(base, originX + deviceOffsets[0][0], originY + deviceOffsets[0][1]);
        return;
    }

    // Merged copies: coverage 1 − Π(1 − a·c_k) of one brush equals the copies drawn in turn.
    int minDx = 0, maxDx = 0, minDy = 0, maxDy = 0;
    // The offset extremes, seeded from the first offset, size the merged mask.
    for (size_t k = 0; k < deviceOffsets.size(); ++k) {
        const auto& o = deviceOffsets[k];
        minDx = k == 0 ? o[0] : std::min(minDx, o[0]);
        maxDx = k == 0 ? o[0] : std::max(maxDx, o[0]);
        minDy = k == 0 ? o[1] : std::min(minDy, o[1]);
        maxDy = k == 0 ? o[1] : std::max(maxDy, o[1]);
    }
    // Computed in long so a wide spread of offsets cannot overflow int.
    const long mergedW = static_cast<long>(base.Width) + (static_cast<long>(maxDx) - minDx);
    const long mergedH = static_cast<long>(base.Height) + (static_cast<long>(maxDy) - minDy);
    // Too large to merge: the base mask is blitted once per copy with the translucent brush set
    // above.
    if (mergedW * mergedH > GlyphRasterCache::kMaxMaskPixels) {
        for (const std::array<int, 2>& offset : deviceOffsets) BlitMask(base, originX + offset[0], originY + offset[1]);
        return;
    }
    const uint32_t alpha = argb >> 24;
    GlyphRasterKey mergedKey = key;
    // The merged key is the base key with its own kind and a signature of the offsets and alpha.
    mergedKey.Kind = kMergedMask * 16 + key.Kind;
    mergedKey.Extra = OffsetsSignature(deviceOffsets, alpha);
    // Merged coverage already holds the colour's alpha, so it is drawn with the opaque brush. For
    // example, alpha 128 and two full copies give 1 − (1 − 128/255)² ≈ 0.752, stored as 192.
    const StraightBrush opaque = StraightBrush::From(argb | 0xFF000000u);
    if (const GlyphRaster* found = m_masks.Find(mergedKey)) {
        m_blend->Brush = opaque;
        BlitMask(*found, originX, originY);
        return;
    }
    const int w = static_cast<int>(mergedW), h = static_cast<int>(mergedH);
    // The base mask lives in the cache or the font, not in the scratch buffer, so the scratch
    // buffer can hold the merged output.
    m_maskScratch.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    // What one copy lets through at each coverage level.
    std::array<float, 256> pass;
    // pass[c] = 1 − alpha·c / 255². With alpha 255, c = 255 gives 0 and c = 0 gives 1.
    for (int c = 0; c < 256; ++c) pass[static_cast<size_t>(c)] = 1.0f - static_cast<float>(alpha * c) / (255.0f * 255.0f);
    // The grouped form is tried first; the general loop below handles any set of offsets.
    if (!MergeByRowGroups(base, deviceOffsets, minDx, minDy, w, h, pass)) {
        // Output rows are independent; the job travels by reference (no heap block per call).
        struct MergeJob {
            const GlyphRaster& Base;
            std::span<const std::array<int, 2>> Offsets;
            int MinDx, MinDy, Width;
            const std::array<float, 256>& Pass;
            uint8_t* Out;
        } const job{base, deviceOffsets, minDx, minDy, w, pass, m_maskScratch.data()};
        Rendering::ParallelRender::RowRanges(h, [&job](int r0, int r1) {
            // Columns go in chunks of 4096 to fit the stack buffer; each chunk multiplies in every
            // copy that overlaps this row.
            float keep[4096];
            for (int r = r0; r < r1; ++r) {
                for (int x0 = 0; x0 < job.Width; x0 += 4096) {
                    const int span = std::min(4096, job.Width - x0);
                    std::fill_n(keep, span, 1.0f);
                    for (const auto& o : job.Offsets) {
                        // This copy's top sits at o[1] − MinDy in the merged mask, which gives its
                        // source row.
                        const int srcRow = r - (o[1] - job.MinDy);
                        if (srcRow < 0 || srcRow >= job.Base.Height) continue;
                        const uint8_t* src = job.Base.Coverage + static_cast<size_t>(srcRow) * job.Base.Width;
                        const int shift = o[0] - job.MinDx - x0; // output column of source column 0
                        // Only the source columns that land inside this chunk.
                        const int i0 = std::max(0, -shift), i1 = std::min(job.Base.Width, span - shift);
                        for (int i = i0; i < i1; ++i) keep[i + shift] *= job.Pass[src[i]];
                    }
                    uint8_t* out = job.Out + static_cast<size_t>(r) * job.Width + x0;
                    // Coverage is 1 minus what all copies let through, rounded to a byte.
                    for (int i = 0; i < span; ++i) out[i] = static_cast<uint8_t>((1.0f - keep[i]) * 255.0f + 0.5f);
                }
            }
        });
    }
    // The offset includes the smallest dx and dy, so blitting at the unshifted origin puts every
    // copy in place.
    const GlyphRaster merged{m_maskScratch.data(), base.Left + minDx, base.Top + minDy, w, h};
    // The blit reads the scratch buffer directly, so a refused store only loses the reuse.
    m_masks.Store(mergedKey, merged.Coverage, merged.Left, merged.Top, w, h);
    m_blend->Brush = opaque;
    BlitMask(merged, originX, originY);
}

// Returns false, having written nothing, when the offsets do not fit the grouped form; the caller
// then merges copy by copy.
bool TextRenderer::MergeByRowGroups(const GlyphRaster& base, std::span<const std::array<int, 2>> offsets, int minDx,
                                    int minDy, int width, int height, const std::array<float, 256>& pass) {
    // Copies come grouped by row (a disc: one group per dy), and groups mirrored about the
    // centre share their columns. Each distinct column set is multiplied along the source
    // rows once; an output row then multiplies one such row product per group.
    constexpr int kMaxGroups = 64, kMaxPatterns = 16;
    struct Group {
        int Dy, First, Count, Pattern;
    };
    std::array<Group, kMaxGroups> groups;
    std::array<int, kMaxPatterns> patternGroup; // a group that holds each pattern's columns
    int groupCount = 0, patternCount = 0;
    // Consecutive offsets with equal dy form one group; copies with that dy elsewhere in the list
    // mean the list is not grouped by row.
    for (int k = 0; k < static_cast<int>(offsets.size());) {
        if (groupCount == kMaxGroups) return false;
        Group g{offsets[static_cast<size_t>(k)][1], k, 0, -1};
        while (k < static_cast<int>(offsets.size()) && offsets[static_cast<size_t>(k)][1] == g.Dy) ++g.Count, ++k;
        for (int q = 0; q < groupCount; ++q)
            if (groups[static_cast<size_t>(q)].Dy == g.Dy) return false; // not grouped by row
        // Two groups share a pattern when their dx lists match element by element, in order.
        for (int p = 0; p < patternCount && g.Pattern < 0; ++p) {
            const Group& other = groups[static_cast<size_t>(patternGroup[static_cast<size_t>(p)])];
            bool same = other.Count == g.Count;
            for (int i = 0; same && i < g.Count; ++i)
                same = offsets[static_cast<size_t>(other.First + i)][0] == offsets[static_cast<size_t>(g.First + i)][0];
            if (same) g.Pattern = p;
        }
        if (g.Pattern < 0) {
            if (patternCount == kMaxPatterns) return false;
            g.Pattern = patternCount;
            patternGroup[static_cast<size_t>(patternCount++)] = groupCount;
        }
        groups[static_cast<size_t>(groupCount++)] = g;
    }
    // Fewer than two copies per group on average, or rows wider than the stack buffers, take the
    // general path.
    if (groupCount * 2 > static_cast<int>(offsets.size()) || width > kMergeRowScratch) return false;

    // One plane of row products per pattern, base height by merged width; the buffer only grows
    // between calls.
    const size_t plane = static_cast<size_t>(base.Height) * static_cast<size_t>(width);
    constexpr size_t kMaxProducts = size_t(4) << 20; // 16 MB of scratch at the most
    if (plane * static_cast<size_t>(patternCount) > kMaxProducts) return false;
    if (m_rowProducts.size() < plane * static_cast<size_t>(patternCount)) m_rowProducts.resize(plane * patternCount);
    struct Job {
        const GlyphRaster& Base;
        std::span<const std::array<int, 2>> Offsets;
        const Group* Groups;
        const int* PatternGroup;
        int GroupCount, PatternCount, MinDx, MinDy, Width;
        const std::array<float, 256>& Pass;
        float* Products;
        size_t Plane;
        uint8_t* Out;
    } const job{base, offsets, groups.data(), patternGroup.data(), groupCount, patternCount, minDx, minDy, width,
                pass, m_rowProducts.data(), plane, m_maskScratch.data()};
    // Row products: what the copies of one column set let through, per source row.
    Rendering::ParallelRender::RowRanges(base.Height, [&job](int r0, int r1) {
        float through[kMergeRowScratch];
        for (int r = r0; r < r1; ++r) {
            const uint8_t* src = job.Base.Coverage + static_cast<size_t>(r) * job.Base.Width;
            // This source row's pass factors are computed once and shared by every copy of every
            // pattern.
            for (int i = 0; i < job.Base.Width; ++i) through[i] = job.Pass[src[i]];
            for (int p = 0; p < job.PatternCount; ++p) {
                float* row = job.Products + job.Plane * static_cast<size_t>(p) + static_cast<size_t>(r) * job.Width;
                std::fill_n(row, job.Width, 1.0f);
                const Group& g = job.Groups[job.PatternGroup[p]];
                for (int k = 0; k < g.Count; ++k) {
                    // Each copy multiplies the row at its column offset; dx − MinDx + base width
                    // never exceeds Width.
                    float* at = row + (job.Offsets[static_cast<size_t>(g.First + k)][0] - job.MinDx);
                    for (int i = 0; i < job.Base.Width; ++i) at[i] *= through[i];
                }
            }
        }
    });
    // Output rows: one row product per group.
    Rendering::ParallelRender::RowRanges(height, [&job](int r0, int r1) {
        float keep[kMergeRowScratch];
        for (int r = r0; r < r1; ++r) {
            std::fill_n(keep, job.Width, 1.0f);
            for (int q = 0; q < job.GroupCount; ++q) {
                const Group& g = job.Groups[q];
                // All of a group's copies share its dy, so one product row stands for the whole
                // group at this output row.
                const int srcRow = r - (g.Dy - job.MinDy);
                if (srcRow < 0 || srcRow >= job.Base.Height) continue;
                const float* row =
                    job.Products + job.Plane * static_cast<size_t>(g.Pattern) + static_cast<size_t>(srcRow) * job.Width;
                for (int i = 0; i < job.Width; ++i) keep[i] *= row[i];
            }
            uint8_t* out = job.Out + static_cast<size_t>(r) * job.Width;
            for (int i = 0; i < job.Width; ++i) out[i] = static_cast<uint8_t>((1.0f - keep[i]) * 255.0f + 0.5f);
        }
    });
    return true;
}

// One copy at offset (0, 0), so a single code point shares the cached-mask path.
void TextRenderer::DrawCodePoint(char32_t codePoint, Font& font, uint32_t argb, PointF topLeft) {
    static constexpr std::array<int, 2> kHere[1] = {{0, 0}};
    DrawCodePointCopies(codePoint, font, argb, topLeft, kHere);
}

// Draws lines split at '\n' from `top` down, each starting at anchorX or centred on it; the brush
// is set once for every glyph.
void TextRenderer::DrawLines(std::string_view utf8, Font& font, uint32_t argb, float anchorX, float top, Align align) {
    if (!m_pixels || utf8.empty() || (argb >> 24) == 0 || !std::isfinite(anchorX) || !std::isfinite(top)) return;
    m_blend->Pixels = m_pixels;
    m_blend->Stride = m_stride;
    m_blend->Brush = StraightBrush::From(argb);

    double baseline = static_cast<double>(top) + font.Ascent();
    size_t lineStart = 0;
    // The <= lets a text ending in '\n' finish with an empty line, which draws nothing.
    while (lineStart <= utf8.size()) {
        size_t lineEnd = utf8.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = utf8.size();
        const std::string_view line = utf8.substr(lineStart, lineEnd - lineStart);
        double pen = anchorX;
        // Each line is measured on its own for centring.
        if (align == Align::Center) pen -= 0.5 * font.MeasureString(line).Width;
        for (size_t pos = 0; pos < line.size();) {
            // NextCodePoint advances pos, so a skipped '\r' still moves on.
            const char32_t cp = NextCodePoint(line, pos);
            if (cp == U'\r') continue;
            DrawGlyph(font, cp, pen, baseline);
            pen += font.Advance(cp);
        }
        baseline += font.LineHeight();
        lineStart = lineEnd + 1;
    }
}

// Fills one glyph at the pen on the baseline without the mask cache: hinted coverage when
// translation-only, otherwise the outline mapped through the full transform.
void TextRenderer::DrawGlyph(Font& font, char32_t codePoint, double penX, double baseline) {
    if (IsTranslationOnly()) {
        // Grid fitting: the hinted glyph sits on whole pixels, so its coverage is reusable.
        const double deviceX = std::round(penX + m_transform.E);
        const double deviceY = std::round(baseline + m_transform.F);
        if (std::abs(deviceX) > 1e9 || std::abs(deviceY) > 1e9) return;
        const FontGlyph& glyph = font.GlyphWithCoverage(codePoint);
        // An empty outline draws nothing.
        if (glyph.X.empty()) return;
        if (glyph.HasCoverage) {
            BlitMask({glyph.Coverage.data(), glyph.Left, glyph.Top, glyph.Width, glyph.Height}, static_cast<int>(deviceX),
                     static_cast<int>(deviceY));
            return;
        }
        // With a whole-pixel offset, the glyph's own bounds cull it before any filling.
        if (deviceX + glyph.MaxX < 0 || deviceX + glyph.MinX >= m_width || deviceY + glyph.MaxY < 0 ||
            deviceY + glyph.MinY >= m_height)
            return;
        m_scratchX.resize(glyph.X.size());
        m_scratchY.resize(glyph.Y.size());
        for (size_t i = 0; i < glyph.X.size(); ++i) {
            m_scratchX[i] = static_cast<float>(deviceX + glyph.X[i]);
            m_scratchY[i] = static_cast<float>(deviceY + glyph.Y[i]);
        }
        FillPath(m_scratchX.data(), m_scratchY.data(), glyph.Tags.data(), glyph.ContourEnds.data(),
                 static_cast<int>(glyph.X.size()), static_cast<int>(glyph.ContourEnds.size()), glyph.EvenOdd);
        return;
    }

    const Matrix& m = m_transform;
    // A non-finite transform draws nothing.
    if (!std::isfinite(m.A) || !std::isfinite(m.B) || !std::isfinite(m.C) || !std::isfinite(m.D) ||
        !std::isfinite(m.E) || !std::isfinite(m.F))
        return;
    const FontGlyph& glyph = font.Glyph(codePoint);
    if (glyph.X.empty()) return;
    m_scratchX.resize(glyph.X.size());
    m_scratchY.resize(glyph.Y.size());
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (size_t i = 0; i < glyph.X.size(); ++i) {
        // Pen and baseline are local coordinates here, so each point goes through the full
        // transform.
        const double lx = penX + glyph.X[i];
        const double ly = baseline + glyph.Y[i];
        const double dx = m.A * lx + m.C * ly + m.E;
        const double dy = m.B * lx + m.D * ly + m.F;
        minX = std::min(minX, dx);
        maxX = std::max(maxX, dx);
        minY = std::min(minY, dy);
        maxY = std::max(maxY, dy);
        m_scratchX[i] = static_cast<float>(dx);
        m_scratchY[i] = static_cast<float>(dy);
    }
    // Skipped when its device bounds miss the surface.
    if (maxX < 0 || minX >= m_width || maxY < 0 || minY >= m_height) return;
    FillPath(m_scratchX.data(), m_scratchY.data(), glyph.Tags.data(), glyph.ContourEnds.data(),
             static_cast<int>(glyph.X.size()), static_cast<int>(glyph.ContourEnds.size()), glyph.EvenOdd);
}

} // namespace Orvanti::Platform
