// The render pipeline's two mask paths: a layer composited through a blob mask, and a
// modifier applied in place only inside the strips of its strip mask (on the covered
// bands alone for pixel-local modifiers, unless SKELBRIN_NO_MASKCROP is "1").
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "core/Numeric.h"
#include "rendering/Blob2DFieldMotion.h"
#include "rendering/ParallelRender.h"
#include "pipeline/RenderPipeline.h"

namespace Orvanti::Rendering {

using Core::LayerModifierKind;
using Core::Effects::Params::StripOrientation;
using Core::Effects::Params::StripTransition;
using Core::Num::Clamp01;

namespace {
// Weight above which a row or column counts as inside a strip; it drives the covered fraction, the
// crop runs and the Wipe blend's row skip.
constexpr float kCoveredWeight = 0.001f;
// Compared with CoveredFraction of the single active axis; at 0.6 or more the whole frame is
// processed in one pass.
constexpr float kCropBelowFraction = 0.6f; // cropping pays only while strips cover little of the axis
} // namespace

// ---- blob mask -------------------------------------------------------------------------

void RenderPipeline::CompositeBlobMasked(FrameBuffer& destination, const FrameBuffer& layer,
                                         const Core::EffectLayer& layerRecord,
                                         const Core::Effects::Params::BlobMaskParams& mask, float time) {
    // Clip-local time makes the blobs start their motion with the clip.
    const float t = std::isnan(layerRecord.ClipLocalSeconds) ? time : layerRecord.ClipLocalSeconds;
    const int w = destination.Width, h = destination.Height;
    BlobMaskRenderer.Begin(w, h);
    // RoundEvenToInt rounds half to even, so a BlobCount of 2.5 emits 2 blobs and 3.5 emits 4.
    Effects::Sources::Blob2DFieldMotion::Emit(BlobMaskRenderer, Core::Num::RoundEvenToInt(mask.BlobCount),
                                              mask.BaseRadius, mask.RadiusVariation, mask.Speed, mask.SpeedVariation,
                                              mask.Bounds, mask.Seed, t, w, h);
    // Both opacities are clamped before multiplying, e.g. layer 0.5 and mask 0.8 give 0.4; the
    // outline below uses the same value.
    const float opacity = Clamp01(layerRecord.Opacity) * Clamp01(mask.Opacity);
    BlobMaskRenderer.CompositeMask(destination, layer, mask.Threshold, mask.EdgeSoftness, opacity);
    // The outline pass runs only after CompositeMask on the same renderer, so it draws over the
    // already masked layer; a zero width or a near-invisible opacity skips it.
    if (mask.OutlineWidth > 0.0f && opacity > kSkipOpacity) {
        Effects::Sources::Blob2DResolveStyle style{};
        style.Threshold = mask.Threshold;
        style.EdgeR = mask.OutlineR;
        style.EdgeG = mask.OutlineG;
        style.EdgeB = mask.OutlineB;
        style.Opacity = opacity;
        style.Additive = mask.OutlineAdditive;
        style.OutlineWidth = mask.OutlineWidth;
        style.Fill = 0.0f;
        style.OutlineSoftness = mask.OutlineSoftness;
        BlobMaskRenderer.Resolve(destination, style);
    }
}

// ---- helpers ---------------------------------------------------------------------------

int RenderPipeline::CropMargin(LayerModifierKind kind) {
    // Pixels a cropped band must extend past its covered rows or columns so the modifier sees what
    // it reads; -1 marks kinds that ApplyMasked never crops and runs over the whole frame.
    switch (kind) {
        case LayerModifierKind::ColorGrading:
        case LayerModifierKind::Posterize: return 0;
        case LayerModifierKind::Contour: return 1; // reads a one-pixel neighbourhood
        default: return -1;
    }
}

// Counts entries above kCoveredWeight, e.g. 30 covered rows of 100 give 0.3; a non-positive count
// gives 0.
float RenderPipeline::CoveredFraction(const float* weights, int count) {
    if (count <= 0) return 0.0f;
    int covered = 0;
    for (int i = 0; i < count; ++i)
        if (weights[i] > kCoveredWeight) ++covered;
    return static_cast<float>(covered) / static_cast<float>(count);
}

// Copies a destination-sized rectangle whose top-left is (x, y) in source; there is no bounds
// check, so the caller must keep the rectangle inside source.
void RenderPipeline::CopyRect(const FrameBuffer& source, int x, int y, FrameBuffer& destination) {
    for (int r = 0; r < destination.Height; ++r)
        std::copy_n(source.Row(y + r) + x, destination.Width, destination.Row(r));
}

// Blends each of the four 8-bit lanes, alpha included, as (wb*b + wa*a) >> 8; weights are meant to
// sum to 256, e.g. wb 64, wa 192, b 40, a 200 gives (2560 + 38400) >> 8 = 160.
uint32_t RenderPipeline::Lerp(uint32_t a, uint32_t b, int weightB, int weightA) {
    const uint32_t wb = static_cast<uint32_t>(weightB), wa = static_cast<uint32_t>(weightA);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= (((wb * ((b >> shift) & 255u) + wa * ((a >> shift) & 255u)) >> 8) & 255u) << shift;
    return out;
}

FrameBuffer& RenderPipeline::Pooled(BufferPool& pool, int width, int height) {
    // Width fills the high 32 bits and height the low ones, e.g. 320x40 gives (320 << 32) | 40, so
    // each size maps to one buffer.
    const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32 | static_cast<uint32_t>(height);
    if (auto it = pool.find(key); it != pool.end()) return *it->second;
    // Reaching kMaxPooledSizes clears the pool, destroying every buffer in it, so a reference from
    // an earlier call must not be held across a later one on the same pool.
    if (pool.size() >= static_cast<size_t>(kMaxPooledSizes)) pool.clear();
    auto& slot = pool[key];
    slot = std::make_unique<FrameBuffer>(width, height);
    return *slot;
}

// Grows the row and column weight and owner arrays only when too short, resetting them to 0 and
// -1; they never shrink, so they can be longer than the current frame.
void RenderPipeline::EnsureAxisBuffers(int width, int height) {
    if (RowWeights.size() < static_cast<size_t>(height)) {
        RowWeights.assign(static_cast<size_t>(height), 0.0f);
        RowOwners.assign(static_cast<size_t>(height), -1);
    }
    if (ColumnWeights.size() < static_cast<size_t>(width)) {
        ColumnWeights.assign(static_cast<size_t>(width), 0.0f);
        ColumnOwners.assign(static_cast<size_t>(width), -1);
    }
}

// ---- masked modifier -------------------------------------------------------------------

void RenderPipeline::ApplyMasked(const Core::LayerModifier& modifier,
                                 const Core::Effects::Params::StripMaskParams& mask, const EffectContext& context,
                                 FrameBuffer& buffer, float clipLocalSeconds, float time) {
    const int W = buffer.Width, H = buffer.Height;
    // A NaN clip-local time means no clip time, so the global time drives the strips.
    const float t = std::isnan(clipLocalSeconds) ? time : clipLocalSeconds;
    std::array<StripMask::Strip, kStripRoom> room;
    // Evaluate writes up to kStripRoom strips into room and returns the count; zero strips leaves
    // the buffer untouched.
    const int n = StripMask::Evaluate(mask, t, room);
    if (n == 0) return;
    const std::span<const StripMask::Strip> strips(room.data(), static_cast<size_t>(n));
    // Vertical uses columns only, Horizontal rows only, and any other orientation both axes.
    const bool rows = mask.Orientation != StripOrientation::Vertical;
    const bool columns = mask.Orientation != StripOrientation::Horizontal;

    using Core::Num::Clamp;
    // Region corners are ordered, clamped to [0, 1] and scaled to pixels, e.g. RegionX0 0.75 and
    // RegionX1 0.25 on an 800-wide frame give x0 200 and x1 600.
    const float x0 = Clamp(std::min(mask.RegionX0, mask.RegionX1), 0.0f, 1.0f) * static_cast<float>(W);
    const float x1 = Clamp(std::max(mask.RegionX0, mask.RegionX1), 0.0f, 1.0f) * static_cast<float>(W);
    const float y0 = Clamp(std::min(mask.RegionY0, mask.RegionY1), 0.0f, 1.0f) * static_cast<float>(H);
    const float y1 = Clamp(std::max(mask.RegionY0, mask.RegionY1), 0.0f, 1.0f) * static_cast<float>(H);
    // Written as negated comparisons so NaN bounds also return; a region thinner than one pixel
    // does nothing.
    if (!(x1 - x0 >= 1.0f) || !(y1 - y0 >= 1.0f)) return;
    // Integer bounds round outward and are capped at the frame size.
    const int ix0 = Core::Num::FloorToInt(x0), ix1 = std::min(W, Core::Num::CeilToInt(x1));
    const int iy0 = Core::Num::FloorToInt(y0), iy1 = std::min(H, Core::Num::CeilToInt(y1));

    // An unused axis gets zero weights so every later read of it sees no coverage; its owners are
    // not read.
    EnsureAxisBuffers(W, H);
    if (rows) StripMask::BuildAxis(mask, strips, n, H, RowWeights.data(), RowOwners.data(), y0, y1);
    else std::fill_n(RowWeights.begin(), H, 0.0f);
    if (columns) StripMask::BuildAxis(mask, strips, n, W, ColumnWeights.data(), ColumnOwners.data(), x0, x1);
    else std::fill_n(ColumnWeights.begin(), W, 0.0f);

    const int margin = CropMargin(modifier.Kind);
    // Only a single-axis mask can be cropped; with both axes the fraction is fixed at 1 and the
    // full-frame path is taken.
    const bool single = rows != columns;
    const float fraction = single ? (rows ? CoveredFraction(RowWeights.data(), H) : CoveredFraction(ColumnWeights.data(), W))
                                  : 1.0f;

    if (MaskCropEnabled && single && margin >= 0 && fraction < kCropBelowFraction) {
        const int length = rows ? H : W;
        const int crossStart = rows ? std::max(0, ix0 - margin) : std::max(0, iy0 - margin);
        const int crossEnd = rows ? std::min(W, ix1 + margin) : std::min(H, iy1 + margin);
        const float* weights = rows ? RowWeights.data() : ColumnWeights.data();
        // Walks the axis for maximal covered runs [r0, r1); r has already moved past each run, so
        // the continue below cannot loop forever.
        for (int r = 0; r < length;) {
            if (weights[r] <= kCoveredWeight) {
                ++r;
                continue;
            }
            const int r0 = r;
            while (r < length && weights[r] > kCoveredWeight) ++r;
            const int r1 = r;
            // The run is widened by the margin and clamped, and the cross axis spans the region
            // plus the margin, e.g. rows 100 to 119, margin 1, region x 200 to 600 give a rect at
            // (199, 99) sized 402x22.
            const int b0 = std::max(0, r0 - margin), b1 = std::min(length, r1 + margin);
            const int x = rows ? crossStart : b0, y = rows ? b0 : crossStart;
            const int w = rows ? crossEnd - crossStart : b1 - b0, h = rows ? b1 - b0 : crossEnd - crossStart;
            if (w <= 0 || h <= 0) continue;
            FrameBuffer& source = Pooled(MaskSourcePool, w, h);
            FrameBuffer& result = Pooled(MaskResultPool, w, h);
            CopyRect(buffer, x, y, source);
            // The margin pixels only feed the modifier's neighbourhood; passing r0 and r1 limits
            // the blend back to the run itself.
            ApplyModifier(modifier.Kind, context, source, result);
            BlendStripsRect(result, buffer, modifier, mask, strips, x, y, rows, columns, r0, r1, ix0, ix1, iy0, iy1);
        }
        return;
    }
    // Full-frame path: the modifier writes a whole-frame pooled buffer, and a run of 0 to INT_MAX
    // lifts the run limit.
    FrameBuffer& result = Pooled(MaskSourcePool, W, H);
    ApplyModifier(modifier.Kind, context, buffer, result);
    BlendStripsRect(result, buffer, modifier, mask, strips, 0, 0, rows, columns, 0, INT_MAX, ix0, ix1, iy0, iy1);
}

void RenderPipeline::BlendStripsRect(const FrameBuffer& result, FrameBuffer& buffer, const Core::LayerModifier& modifier,
                                     const Core::Effects::Params::StripMaskParams& mask,
                                     std::span<const StripMask::Strip> strips, int x, int y, bool rows, bool columns,
                                     int runStart, int runEnd, int ix0, int ix1, int iy0, int iy1) {
    // Clamped modifier opacity scales every strip weight; 0.001 or less, or NaN, leaves the buffer
    // unchanged.
    const float o = Core::Num::Clamp(modifier.Opacity, 0.0f, 1.0f);
    if (!(o > 0.001f)) return;
    // Only Wipe scales each weight by how far along its strip the pixel lies; other transitions
    // use the per-axis weights alone in BlendStripsFast.
    if (mask.Transition != StripTransition::Wipe) {
        BlendStripsFast(result, buffer, o, x, y, rows, columns, runStart, runEnd, ix0, ix1, iy0, iy1);
        return;
    }
    const float fx0 = static_cast<float>(ix0), fx1 = static_cast<float>(ix1);
    const float fy0 = static_cast<float>(iy0), fy1 = static_cast<float>(iy1);
    for (int i = 0; i < result.Height; ++i) {
        const int u = y + i;
        float v = 0.0f;
        int owner = -1;
        if (rows) {
            // Row indices outside the current run are skipped; for a rows-only mask an uncovered
            // row is skipped as a whole.
            if (u < runStart || u >= runEnd) continue;
            v = RowWeights[u];
            owner = RowOwners[u];
            if (!columns && v <= kCoveredWeight) continue;
        }
        uint32_t* layerRow = buffer.Row(u);
        const uint32_t* resultRow = result.Row(i);
        for (int j = 0; j < result.Width; ++j) {
            const int X = x + j;
            if (!rows && (X < runStart || X >= runEnd)) continue;
            float a = v;
            // An owning strip (owner at least 0) scales the row weight by its coverage at the
            // pixel centre, measured between the region's column bounds.
            if (rows && owner >= 0)
                a *= StripMask::LengthCoverage(strips[owner], mask, static_cast<float>(X) + 0.5f, fx0, fx1);
            if (columns) {
                float b = ColumnWeights[X];
                const int c = ColumnOwners[X];
                if (c >= 0) b *= StripMask::LengthCoverage(strips[c], mask, static_cast<float>(u) + 0.5f, fy0, fy1);
                // With both axes a pixel takes the stronger of its row and column coverage.
                a = std::max(a, b);
            }
            // Weights below about 1/256 would change nothing after the 8-bit blend.
            if (a * o <= 0.004f) continue;
            // E.g. a 0.5 and o 0.8 give about 102 of 256 from the modified pixel and the rest from
            // the original.
            const int w = std::min(256, Core::Num::ToInt(a * o * 256.0f));
            layerRow[X] = Lerp(layerRow[X], resultRow[j], w, 256 - w);
        }
    }
}

void RenderPipeline::BlendStripsFast(const FrameBuffer& result, FrameBuffer& buffer, float opacity, int x, int y,
                                     bool rows, bool columns, int runStart, int runEnd, int ix0, int ix1, int iy0,
                                     int iy1) {
    const int W = buffer.Width;
    // Column levels 0 to 256 are computed once per call; for a columns-only mask entries outside
    // the run are 0.
    if (columns) {
        if (ColumnLevels.size() < static_cast<size_t>(W)) ColumnLevels.assign(static_cast<size_t>(W), 0);
        for (int X = 0; X < W; ++X) {
            const bool outside = !rows && (X < runStart || X >= runEnd);
            ColumnLevels[X] = outside ? 0 : std::clamp(Core::Num::ToInt(ColumnWeights[X] * opacity * 256.0f), 0, 256);
        }
    }
    struct Job {
        RenderPipeline* self;
        const FrameBuffer* result;
        FrameBuffer* buffer;
        float opacity;
        int x, y, runStart, runEnd, xs, xe, iy0, iy1;
        bool rows, columns;
    } job{this, &result, &buffer, opacity, x, y, runStart, runEnd, std::max(x, ix0), std::min(ix1, x + result.Width),
          iy0, iy1, rows, columns};
    // Row ranges run in parallel; each row writes only its own buffer row, while RowWeights and
    // ColumnLevels are only read.
    ParallelRender::RowRanges(result.Height, [&job](int start, int end) {
        const RenderPipeline& p = *job.self;
        const int rw = job.result->Width;
        for (int r = start; r < end; ++r) {
            const int u = job.y + r;
            uint32_t* layerRow = job.buffer->Row(u);
            const uint32_t* resultRow = job.result->Row(r);
            if (job.rows) {
                if (u < job.runStart || u >= job.runEnd) continue;
                const int d = std::min(256, Core::Num::ToInt(p.RowWeights[u] * job.opacity * 256.0f));
                if (!job.columns) {
                    // A level of 1 or less is treated as no coverage.
                    if (d <= 1) continue;
                    // xs and xe limit a rows-only blend to the overlap of the rect and the
                    // region's columns.
                    for (int X = job.xs; X < job.xe; ++X) layerRow[X] = Lerp(layerRow[X], resultRow[X - job.x], d, 256 - d);
                    continue;
                }
                // Column levels apply only inside the region's rows and the row level only inside
                // its columns; each pixel takes the larger.
                const bool inside = job.iy0 <= u && u < job.iy1;
                if (d <= 1 && !inside) continue;
                for (int c = 0; c < rw; ++c) {
                    const int X = job.x + c;
                    int e = inside ? p.ColumnLevels[X] : 0;
                    if (d > e && job.xs <= X && X < job.xe) e = d;
                    if (e > 1) layerRow[X] = Lerp(layerRow[X], resultRow[c], e, 256 - e);
                }
            } else {
                // A columns-only mask blends only the region's rows, each pixel at its column's
                // level.
                if (u < job.iy0 || u >= job.iy1) continue;
                for (int c = 0; c < rw; ++c) {
                    const int e = p.ColumnLevels[job.x + c];
                    if (e > 1) layerRow[job.x + c] = Lerp(layerRow[job.x + c], resultRow[c], e, 256 - e);
                }
            }
        }
    });
}

} // namespace Orvanti::Rendering
