/*
 * Draws orbiting shaded balls. Render clears the frame unless it is layered, clamps the ball
 * count, and calls PlaceAndSort to place the balls on a shell and order them far to near. Each
 * ball then becomes an optional additive glow disc followed by a blended, shaded body disc in
 * discs_. ParallelRender::RowRanges hands out row ranges; each call paints every disc in order,
 * limited to its rows, so the per-pixel paint order matches the depth order. DrawDiscRows clips
 * the bounds and picks one of eight DiscRow or DiscRowSimd instances by blend mode, shading, and
 * whether the 4-lane path may run. DrawSoftCircle draws one disc over the full height.
 */
#include "effects/sources/sprites/VectorBallsSourceEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Float4.h"
#include "core/Numeric.h"
#include "effects/sources/PixelMath.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::VectorBallsParams;
using Rendering::EffectContext;
using Rendering::FrameBuffer;

namespace {

// About 137.5° in radians; it spreads the balls' base longitudes.
constexpr float kGoldenAngle = 2.3999631f;

// Depth key of the far-to-near order; a NaN depth sorts as nearest, so the comparison stays
// a strict weak order and such a ball is simply painted last.
float SortKey(float z) { return std::isnan(z) ? -std::numeric_limits<float>::infinity() : z; }

// Pixel bounds of a disc, clamped in double so huge or far-out discs clip instead of wrapping.
// A NaN bound (∞ − ∞) counts as below the frame.
int64_t Bound(double v, int size) {
    // Clamping to −2..size + 1 keeps the callers' ±1 padding in range. Example: v = 1e20 with
    // width 1280 gives 1281, which the caller then lowers to Width − 1.
    return std::isnan(v) ? -2 : static_cast<int64_t>(std::clamp(std::trunc(v), -2.0, double(size) + 1.0));
}

int ClampByte(int64_t v) { return static_cast<int>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

} // namespace

void VectorBallsSourceEffect::PlaceAndSort(const VectorBallsParams& p, int count, float time) {
    for (int i = 0; i < count; ++i) {
        const float fi = static_cast<float>(i);
        const float g = kGoldenAngle * fi;
        // Each ball's orbit rate grows by 0.08 per index: ball 0 turns at 0.5 × OrbitSpeed and
        // ball 10 at 1.3 ×.
        const float o = (0.5f + 0.08f * fi) * p.OrbitSpeed * time;
        const float theta = g + o;
        const float phi = 0.79f * o + 1.618f * g + p.OrbitTilt;
        Ball3D& b = Balls[static_cast<size_t>(i)];
        b.X = p.OrbitRadius * std::cos(theta) * std::cos(phi);
        b.Y = p.OrbitRadius * std::sin(phi);
        // Depth is scaled by DepthRange rather than OrbitRadius, so the shell is an ellipsoid.
        b.Z = p.DepthRange * std::sin(theta) * std::cos(phi);
        // Phases are spaced by index before sorting and move with their ball.
        b.ColorPhase = fi / static_cast<float>(count);
    }
    SortFarToNear(count);
}

void VectorBallsSourceEffect::SortFarToNear(int count) {
    // In-place insertion sort, farthest first: at most 64 entries and no allocation.
    for (int i = 1; i < count; ++i) {
        const Ball3D moving = Balls[static_cast<size_t>(i)];
        const float key = SortKey(moving.Z);
        int j = i - 1;
        // Larger Z is farther (depth is Z + 1.5), so the largest Z comes first. The strict < keeps
        // equal depths in their previous order.
        while (j >= 0 && SortKey(Balls[static_cast<size_t>(j)].Z) < key) {
            Balls[static_cast<size_t>(j + 1)] = Balls[static_cast<size_t>(j)];
            --j;
        }
        Balls[static_cast<size_t>(j + 1)] = moving;
    }
}

std::array<float, 3> VectorBallsSourceEffect::GetBallColor(float phase, int palette, int rank, int count,
                                                           float time) {
    const float ph = phase + 0.04f * time;
    // Wraps negatives into [0, 1). Example: ph = −0.25 gives fmod −0.25, then 0.75, then 0.75.
    const float c = std::fmod(std::fmod(ph, 1.0f) + 1.0f, 1.0f);
    std::array<float, 3> rgb{};
    switch (palette) {
    // Palette 1 spans hues 0..0.15, palette 2 the blues 0.55..0.67, palette 3 uses depth rank (0
    // nearest), palette 4 is flat grey, and any other value uses the full hue wheel.
    case 1: HsvToRgb(0.15f * c, 1.0f, 1.0f, rgb[0], rgb[1], rgb[2]); break;
    case 2: HsvToRgb(0.55f + 0.12f * c, 0.85f, 0.9f, rgb[0], rgb[1], rgb[2]); break;
    case 3:
        HsvToRgb(static_cast<float>(rank) / static_cast<float>(count), 0.9f, 1.0f, rgb[0], rgb[1], rgb[2]);
        break;
    case 4: rgb = {0.9f, 0.9f, 0.9f}; break;
    default: HsvToRgb(c, 1.0f, 1.0f, rgb[0], rgb[1], rgb[2]); break;
    }
    return rgb;
}

void VectorBallsSourceEffect::DrawSoftCircle(FrameBuffer& target, float centreX, float centreY, float radius,
                                             float red, float green, float blue, bool additive, float highlightX,
                                             float highlightY, float highlightSize) {
    DrawDiscRows(target, Disc{centreX, centreY, radius, red, green, blue, additive, highlightX, highlightY, highlightSize},
                 0, target.Height);
}

namespace {

// One row of a disc between columns x0..x1. The colour arrives already times 255, which is
// the first product of trunc(255 × colour × shade × cover), so the rounding is unchanged.
template <bool Additive, bool Shaded>
void DiscRow(uint32_t* row, int64_t x0, int64_t x1, float centreX, float radius, float dy, const float (&col255)[3],
             float highlightX, float highlightY, float highlightSize) {
    const float dy2 = dy * dy;
    for (int64_t x = x0; x <= x1; ++x) {
        // dx and dy are in radii, so d2 < 1 means inside. The negated test skips NaN, and cover
        // runs from 1 at the centre to 0 at the rim.
        const float dx = (static_cast<float>(x) - centreX) / radius;
        const float d2 = dx * dx + dy2;
        if (!(d2 < 1.0f)) continue;
        const float cover = 1.0f - std::sqrt(d2);
        float shade = 1.0f;
        if constexpr (Shaded) {
            const float hx = dx - highlightX, hy = dy - highlightY;
            // Shade is 1 at the highlight point and falls to 0.35 at a distance of HighlightSize
            // radii or more.
            shade = 0.35f + 0.65f * Core::Num::Clamp01(1.0f - std::sqrt(hx * hx + hy * hy) / highlightSize);
        }
        uint32_t& px = row[x];
        const int64_t old[3] = {(px >> 16) & 0xFFu, (px >> 8) & 0xFFu, px & 0xFFu};
        int64_t out[3];
        if constexpr (Additive) {
            for (int c = 0; c < 3; ++c) out[c] = ClampByte(old[c] + TruncOrMin(col255[c] * shade * cover));
        } else {
            // a runs 0..256 and reaches 256, the new colour alone, at the exact centre. Example:
            // cover 0.5 gives a = 128, and old 100 with new 200 gives 150.
            const int64_t a = TruncOrMin(256.0f * cover);
            for (int c = 0; c < 3; ++c)
                out[c] = ClampByte((old[c] * (256 - a) + TruncOrMin(col255[c] * shade) * a) >> 8);
        }
        px = 0xFF000000u | static_cast<uint32_t>(out[0]) << 16 | static_cast<uint32_t>(out[1]) << 8 |
             static_cast<uint32_t>(out[2]);
    }
}

// DiscRow four pixels at a time, lane for lane the same float operations in the same order
// (IEEE division and square root, truncating conversion), so it matches the scalar row to
// the bit; the caller keeps to it only where the integer products cannot overflow 32 bits.
template <bool Additive, bool Shaded>
void DiscRowSimd(uint32_t* row, int64_t x0, int64_t x1, float centreX, float radius, float dy,
                 const float (&col255)[3], float highlightX, float highlightY, float highlightSize) {
    using Core::Float4;
    using Core::Int4;
    const Float4 cx(centreX), r(radius), dy2(dy * dy), one(1.0f), zero(0.0f), lane(0.0f, 1.0f, 2.0f, 3.0f);
    const Float4 col[3] = {Float4(col255[0]), Float4(col255[1]), Float4(col255[2])};
    const float hyScalar = dy - highlightY;
    const Int4 byte(255);
    int64_t x = x0;
    // Only whole groups of four are done here; the remaining pixels go to the scalar row.
    for (; x + 3 <= x1; x += 4) {
        const Float4 dx = (Float4(static_cast<float>(x)) + lane - cx) / r;
        const Float4 d2 = dx * dx + dy2;
        const Float4 inside = d2 < one;
        // A group with no inside lane is left untouched.
        if (inside.MoveMask() == 0) continue;
        const Float4 cover = one - Float4::Sqrt(d2);
        Float4 shade = one;
        if constexpr (Shaded) {
            const Float4 hx = dx - Float4(highlightX), hy(hyScalar);
            shade = Float4(0.35f) +
                    Float4(0.65f) * Float4::Clamp(one - Float4::Sqrt(hx * hx + hy * hy) / Float4(highlightSize), zero, one);
        }
        const Int4 old(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
        const Int4 oldC[3] = {old.ShiftRightLogical(16) & byte, old.ShiftRightLogical(8) & byte, old & byte};
        Int4 out[3];
        if constexpr (Additive) {
            for (int c = 0; c < 3; ++c)
                out[c] = Int4::Min(Int4::Max(oldC[c] + Core::TruncateToInt(col[c] * shade * cover), Int4(0)), byte);
        } else {
            const Int4 a = Core::TruncateToInt(Float4(256.0f) * cover);
            const Int4 keep = Int4(256) - a;
            for (int c = 0; c < 3; ++c) {
                const Int4 mixed = (oldC[c] * keep + Core::TruncateToInt(col[c] * shade) * a).ShiftRightArithmetic(8);
                out[c] = Int4::Min(Int4::Max(mixed, Int4(0)), byte);
            }
        }
        const Int4 packed = Int4(static_cast<int32_t>(0xFF000000u)) | out[0].ShiftLeft(16) | out[1].ShiftLeft(8) | out[2];
        // The comparison mask is all ones in inside lanes, so outside lanes keep the loaded
        // pixels.
        const __m128i result = _mm_blendv_epi8(old.v, packed.v, _mm_castps_si128(inside.v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), result);
    }
    if (x <= x1) DiscRow<Additive, Shaded>(row, x, x1, centreX, radius, dy, col255, highlightX, highlightY, highlightSize);
}

} // namespace

void VectorBallsSourceEffect::DrawDiscRows(FrameBuffer& target, const Disc& d, int rowStart, int rowEnd) {
    const float radius = d.Radius, centreX = d.X, centreY = d.Y;
    // An infinite centre leaves every pixel at an infinite or NaN distance: nothing to paint.
    if (!(radius >= 0.5f) || !std::isfinite(centreX) || !std::isfinite(centreY)) return;
    // Bounds are padded by one pixel and clipped to the frame and to rowStart..rowEnd − 1.
    const int64_t x0 = std::max<int64_t>(0, Bound(double(centreX) - radius, target.Width) - 1);
    const int64_t x1 = std::min<int64_t>(target.Width - 1, Bound(double(centreX) + radius, target.Width) + 1);
    const int64_t y0 = std::max<int64_t>(rowStart, Bound(double(centreY) - radius, target.Height) - 1);
    const int64_t y1 = std::min<int64_t>(rowEnd - 1, Bound(double(centreY) + radius, target.Height) + 1);
    // Glow discs pass HighlightSize 0, so they are always flat.
    const bool shaded = d.HighlightSize > 0.001f;
    const float col255[3] = {255.0f * d.R, 255.0f * d.G, 255.0f * d.B};
    // The 4-lane row needs products that fit 32 bits and a highlight whose clamp sees no
    // NaN (SSE min/max would treat it otherwise); anything else takes the scalar row.
    const auto small = [](float v) { return v >= -1e6f && v <= 1e6f; };
    // With |col255| ≤ 1e6 the largest product, trunc(col × shade) × a, is at most 2.56e8, within
    // int32.
    const bool simd = UseSimd.load(std::memory_order_relaxed) && small(col255[0]) && small(col255[1]) &&
                      small(col255[2]) &&
                      (!shaded || (std::isfinite(d.HighlightX) && std::isfinite(d.HighlightY)));
    for (int64_t y = y0; y <= y1; ++y) {
        uint32_t* row = target.Row(static_cast<int>(y));
        const float dy = (static_cast<float>(y) - centreY) / radius;
        // The row's chord, one pixel wider on each side; the test in the row decides each pixel.
        const float half = 1.0f - dy * dy;
        if (!(half > 0.0f)) continue;
        // Example: radius 10 and dy = 0.6 give half 0.64 and a chord of 8, so the row spans about
        // centre ± 9 columns.
        const double chord = static_cast<double>(radius) * std::sqrt(static_cast<double>(half));
        const int64_t cx0 = std::max<int64_t>(x0, Bound(double(centreX) - chord, target.Width) - 1);
        const int64_t cx1 = std::min<int64_t>(x1, Bound(double(centreX) + chord, target.Width) + 1);
        const float hx = d.HighlightX, hy = d.HighlightY, hs = d.HighlightSize;
        if (simd) {
            if (d.Additive) {
                if (shaded) DiscRowSimd<true, true>(row, cx0, cx1, centreX, radius, dy, col255, hx, hy, hs);
                else DiscRowSimd<true, false>(row, cx0, cx1, centreX, radius, dy, col255, hx, hy, hs);
            } else {
                if (shaded) DiscRowSimd<false, true>(row, cx0, cx1, centreX, radius, dy, col255, hx, hy, hs);
                else DiscRowSimd<false, false>(row, cx0, cx1, centreX, radius, dy, col255, hx, hy, hs);
            }
        } else if (d.Additive) {
            if (shaded) DiscRow<true, true>(row, cx0, cx1, centreX, radius, dy, col255, hx, hy, hs);
            else DiscRow<true, false>(row, cx0, cx1, centreX, radius, dy, col255, hx, hy, hs);
        } else {
            if (shaded) DiscRow<false, true>(row, cx0, cx1, centreX, radius, dy, col255, hx, hy, hs);
            else DiscRow<false, false>(row, cx0, cx1, centreX, radius, dy, col255, hx, hy, hs);
        }
    }
}

void VectorBallsSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    const VectorBallsParams& p = context.ParamsOrDefault<VectorBallsParams>();
    // A layered context draws over what the target already holds.
    if (!context.IsLayered) std::fill(target.Pixels.begin(), target.Pixels.end(), 0xFF000000u);
    const int count = std::clamp(p.BallCount, 1, kMaxBalls);
    const float t = context.Time, f = context.State.FlashIntensity;
    PlaceAndSort(p, count, t);
    const float W = static_cast<float>(target.Width), H = static_cast<float>(target.Height);
    // A flash enlarges every ball by FlashSizeBurst per unit and brightens the body by half that
    // amount.
    const float size = p.BallSize + f * p.FlashSizeBurst;
    const float boost = 0.5f * f * p.FlashSizeBurst;
    int discCount = 0;
    for (int j = 0; j < count; ++j) {
        const Ball3D& b = Balls[static_cast<size_t>(j)];
        // Perspective with the camera 1.5 in front of the shell centre, floored at 0.1. Example: Z
        // = 0 gives s = 0.667, so the default size 0.1 at 720 pixels is a 48 px radius.
        const float depth = Core::Num::Max(0.1f, b.Z + 1.5f);
        const float s = 1.0f / depth;
        const float sx = W / 2.0f + b.X * s * H, sy = H / 2.0f - b.Y * s * H;
        const float r = s * size * H;
        const auto rgb = GetBallColor(b.ColorPhase, p.ColorPalette, count - 1 - j, count, t);
        // The glow goes in before its body, so the body blends over its own glow; far balls come
        // first.
        if (p.GlowEnabled)
            discs_[discCount++] = Disc{sx, sy, r * p.GlowRadius, rgb[0] * p.GlowIntensity, rgb[1] * p.GlowIntensity,
                                       rgb[2] * p.GlowIntensity, true, 0.0f, 0.0f, 0.0f};
        discs_[discCount++] = Disc{sx, sy, r, Core::Num::Clamp01(rgb[0] + boost), Core::Num::Clamp01(rgb[1] + boost),
                                   Core::Num::Clamp01(rgb[2] + boost), false, p.HighlightX, p.HighlightY,
                                   p.HighlightSize};
    }
    struct Job {
        const Disc* Discs;
        int Count;
        FrameBuffer* Target;
    } job{discs_.data(), discCount, &target};
    // Each range call repaints every disc, clipped to rows y0..y1.
    Rendering::ParallelRender::RowRanges(target.Height, [&job](int y0, int y1) {
        for (int i = 0; i < job.Count; ++i) DrawDiscRows(*job.Target, job.Discs[i], y0, y1);
    });
}

} // namespace Orvanti::Effects::Sources
