/*
 * Full-frame post effects on packed ARGB pixels: an additive flash, a brightness-driven bloom, a
 * radial vignette from a cached table, and a pass that applies all three to each pixel. Each Apply
 * method packs its constants into a small struct, cuts the frame into whole-row spans with
 * ForEachRowSpan and calls either a scalar or a 4-lane span kernel. The 4-lane kernels finish
 * their last count % 4 pixels with the per-pixel helpers. Every kernel writes alpha as 255. The
 * two bloom forms round differently: the scalar one takes the integer average before the boost,
 * the 4-lane one multiplies the sum by boost / 3 in float.
 */
#include "rendering/PostEffects.h"

#include <algorithm>
#include <cmath>

#include "core/Float4.h"
#include "core/Numeric.h"
#include "rendering/PixelSpans.h"

namespace Orvanti::Rendering {

using Core::Float4;
using Core::Int4;
using namespace PixelSpans;

namespace {

// Amounts added to a channel are capped at 255: beyond that the channel saturates anyway,
// and the cap keeps the integer sums from overflowing on absurd levels.
inline int AddAmount(float v) { return std::clamp(Core::Num::ToInt(v), 0, 255); }

// Its inputs are at most a byte plus a byte (510), so taking the minimum is enough to saturate
// without any wrap.
inline uint32_t Sat(uint32_t v) { return std::min(v, 255u); }

// Adds f to red, green and blue; for example a channel of 200 with f = 80 gives 280, which
// saturates to 255.
inline uint32_t FlashPixel(uint32_t p, uint32_t f) {
    return Pack(255u, Sat(ChannelOf(p, 16) + f), Sat(ChannelOf(p, 8) + f), Sat(ChannelOf(p, 0) + f));
}

// The 4-pixel form's bloom (also its tail): the sum times boost / 3 in float.
inline uint32_t BloomPixelThird(uint32_t p, float boostThird) {
    const uint32_t r = ChannelOf(p, 16), g = ChannelOf(p, 8), b = ChannelOf(p, 0);
    // Example: r, g, b = 90, 60, 30 with boost 0.5 gives a sum of 180 × (0.5 / 3) = 30, which is
    // added to each channel.
    const uint32_t m = static_cast<uint32_t>(AddAmount(static_cast<float>(r + g + b) * boostThird));
    return Pack(255u, Sat(r + m), Sat(g + m), Sat(b + m));
}

inline uint32_t VignettePixel(uint32_t p, float t, float strength) {
    // t is the squared distance from the centre, 0 in the middle and 1 at the corners, so strength
    // 0.5 leaves the centre unchanged and halves a corner; max stops the factor going negative
    // once strength × t exceeds 1.
    const float f = std::max(0.0f, 1.0f - strength * t);
    const auto scale = [f](uint32_t c) { return static_cast<uint32_t>(Core::Num::ToInt(static_cast<float>(c) * f)); };
    return Pack(255u, scale(ChannelOf(p, 16)), scale(ChannelOf(p, 8)), scale(ChannelOf(p, 0)));
}

// Works in the order of the separate passes: flash, then bloom from the flashed channels, then
// vignette. The Sat inside scale caps channel plus bloom amount before the vignette factor is
// applied.
inline uint32_t PostFxPixel(uint32_t p, float t, const PostSpans::PostFxConstants& c) {
    const uint32_t f = static_cast<uint32_t>(c.Flash);
    const uint32_t r1 = Sat(ChannelOf(p, 16) + f), g1 = Sat(ChannelOf(p, 8) + f), b1 = Sat(ChannelOf(p, 0) + f);
    const uint32_t m = static_cast<uint32_t>(AddAmount(static_cast<float>(r1 + g1 + b1) * c.BoostThird));
    const float v = std::max(0.0f, 1.0f - c.Vignette * t);
    const auto scale = [v](uint32_t ch) {
        return static_cast<uint32_t>(std::clamp(Core::Num::ToInt(static_cast<float>(Sat(ch)) * v), 0, 255));
    };
    return Pack(255u, scale(r1 + m), scale(g1 + m), scale(b1 + m));
}

// Clamping before truncation keeps every lane within a byte, like the cap in AddAmount.
inline Int4 Trunc255(Float4 v) { return TruncateToInt(Float4::Clamp(v, Float4(0.0f), Float4(255.0f))); }

} // namespace

namespace PostSpans {

void FlashScalar(uint32_t* p, size_t count, int f) {
    for (size_t i = 0; i < count; ++i) p[i] = FlashPixel(p[i], static_cast<uint32_t>(f));
}

void FlashSimd(uint32_t* p, size_t count, int f) {
    const Int4 f4(f), c255(255);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const Int4 px = Load(p + i);
        Store(p + i, Pack(c255, Int4::Min(Channel(px, 16) + f4, c255), Int4::Min(Channel(px, 8) + f4, c255),
                          Int4::Min(Channel(px, 0) + f4, c255)));
    }
    // Tails shorter than four pixels use the per-pixel form, which does the same integer add and
    // cap.
    for (; i < count; ++i) p[i] = FlashPixel(p[i], static_cast<uint32_t>(f));
}

void BloomScalar(uint32_t* p, size_t count, float boost) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t r = ChannelOf(p[i], 16), g = ChannelOf(p[i], 8), b = ChannelOf(p[i], 0);
        // The integer division runs before the float multiply, so the average loses its fraction:
        // a sum of 100 with boost 3 adds 99 here (33 × 3), but 100 in BloomSimd.
        const uint32_t m = static_cast<uint32_t>(AddAmount(static_cast<float>((r + g + b) / 3u) * boost));
        p[i] = Pack(255u, Sat(r + m), Sat(g + m), Sat(b + m));
    }
}

void BloomSimd(uint32_t* p, size_t count, float boost) {
    // Dividing the boost once here leaves one multiply per lane.
    const float third = boost / 3.0f;
    const Float4 third4(third);
    const Int4 c255(255);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const Int4 px = Load(p + i);
        const Int4 r = Channel(px, 16), g = Channel(px, 8), b = Channel(px, 0);
        const Int4 m = Trunc255(ToFloat(r + g + b) * third4);
        Store(p + i, Pack(c255, Int4::Min(r + m, c255), Int4::Min(g + m, c255), Int4::Min(b + m, c255)));
    }
    // The tail uses the float boost / 3 form of the lanes above, not BloomScalar.
    for (; i < count; ++i) p[i] = BloomPixelThird(p[i], third);
}

void VignetteScalar(uint32_t* p, const float* table, size_t count, float strength) {
    for (size_t i = 0; i < count; ++i) p[i] = VignettePixel(p[i], table[i], strength);
}

void VignetteSimd(uint32_t* p, const float* table, size_t count, float strength) {
    const Float4 s4(strength), one(1.0f), zero(0.0f);
    const Int4 c255(255);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const Int4 px = Load(p + i);
        const Float4 f = Float4::Max(zero, one - s4 * Float4::Load(table + i));
        // Each channel is multiplied by the factor and truncated toward zero, for example 200 ×
        // 0.75 = 150.
        const Int4 r = TruncateToInt(ToFloat(Channel(px, 16)) * f);
        const Int4 g = TruncateToInt(ToFloat(Channel(px, 8)) * f);
        const Int4 b = TruncateToInt(ToFloat(Channel(px, 0)) * f);
        Store(p + i, Pack(c255, r, g, b));
    }
    for (; i < count; ++i) p[i] = VignettePixel(p[i], table[i], strength);
}

void PostFxScalar(uint32_t* p, size_t count, const PostFxConstants& c) {
    // c.Table is already offset to this span's first pixel, so table[i] lines up with p[i].
    for (size_t i = 0; i < count; ++i) p[i] = PostFxPixel(p[i], c.Table[i], c);
}

void PostFxSimd(uint32_t* p, size_t count, const PostFxConstants& c) {
    const Int4 f4(c.Flash), c255(255);
    const Float4 third(c.BoostThird), vig(c.Vignette), one(1.0f), zero(0.0f);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const Int4 px = Load(p + i);
        const Int4 r1 = Int4::Min(Channel(px, 16) + f4, c255);
        const Int4 g1 = Int4::Min(Channel(px, 8) + f4, c255);
        const Int4 b1 = Int4::Min(Channel(px, 0) + f4, c255);
        // The bloom amount comes from the flashed channels, as in PostFxPixel; the Min before the
        // vignette multiply caps channel plus amount at 255.
        const Int4 m = Trunc255(ToFloat(r1 + g1 + b1) * third);
        const Float4 v = Float4::Max(zero, one - vig * Float4::Load(c.Table + i));
        const Int4 r = Trunc255(ToFloat(Int4::Min(r1 + m, c255)) * v);
        const Int4 g = Trunc255(ToFloat(Int4::Min(g1 + m, c255)) * v);
        const Int4 b = Trunc255(ToFloat(Int4::Min(b1 + m, c255)) * v);
        Store(p + i, Pack(c255, r, g, b));
    }
    for (; i < count; ++i) p[i] = PostFxPixel(p[i], c.Table[i], c);
}

} // namespace PostSpans

void VignetteTable::Ensure(int width, int height) {
    // Returns early only when both dimensions and the stored entry count all match.
    if (width == width_ && height == height_ && entries_.size() == static_cast<size_t>(width) * height) return;
    // Negative dimensions give an empty table.
    entries_.assign(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), 0.0f);
    width_ = width;
    height_ = height;
    // The centre lies between pixels on an even size: a width of 320 gives cx = 159.5, so the two
    // middle columns are the same distance from it.
    const float cx = static_cast<float>(width - 1) * 0.5f;
    const float cy = 0.5f * static_cast<float>(height - 1);
    // Scaling by the inverse of the centre-to-corner distance makes the corner entries 1.
    const float n = 1.0f / std::sqrt(cx * cx + cy * cy);
    for (int y = 0; y < height; ++y) {
        const float dy = (static_cast<float>(y) - cy) * n;
        float* row = entries_.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const float dx = (static_cast<float>(x) - cx) * n;
            // Stores the squared distance without a square root, so a point halfway from the
            // centre to a corner holds 0.25.
            row[x] = dx * dx + dy * dy;
        }
    }
}

void PostEffects::ApplyFlash(FrameBuffer& buffer, float flash, bool simd) {
    // Example: flash 0.2 becomes 0.2 × 255 = 51, added to each channel.
    struct { uint32_t* p; int f; bool simd; } c{buffer.Data(), AddAmount(flash * 255.0f), simd};
    // Spans cover whole rows and never overlap, so the kernels write without locks.
    ForEachRowSpan(buffer.Width, buffer.Height, [&c](size_t first, size_t count) {
        if (c.simd) PostSpans::FlashSimd(c.p + first, count, c.f);
        else PostSpans::FlashScalar(c.p + first, count, c.f);
    });
}

void PostEffects::ApplyBloom(FrameBuffer& buffer, float boost, bool simd) {
    struct { uint32_t* p; float boost; bool simd; } c{buffer.Data(), boost, simd};
    ForEachRowSpan(buffer.Width, buffer.Height, [&c](size_t first, size_t count) {
        if (c.simd) PostSpans::BloomSimd(c.p + first, count, c.boost);
        else PostSpans::BloomScalar(c.p + first, count, c.boost);
    });
}

void PostEffects::ApplyVignette(FrameBuffer& buffer, float strength, VignetteTable& table, bool simd) {
    // The table is brought to the frame's size before its pointer is taken, because Ensure may
    // reallocate it.
    table.Ensure(buffer.Width, buffer.Height);
    struct { uint32_t* p; const float* t; float s; bool simd; } c{buffer.Data(), table.Data(), strength, simd};
    ForEachRowSpan(buffer.Width, buffer.Height, [&c](size_t first, size_t count) {
        if (c.simd) PostSpans::VignetteSimd(c.p + first, c.t + first, count, c.s);
        else PostSpans::VignetteScalar(c.p + first, c.t + first, count, c.s);
    });
}

void PostEffects::ApplyPostFx(FrameBuffer& buffer, float flash, float boost, float vignette, VignetteTable& table,
                              bool simd) {
    table.Ensure(buffer.Width, buffer.Height);
    // The combined pass scales the flash with the frame height; the single flash pass does not.
    const float scale = std::max(1.0f, static_cast<float>(buffer.Height) / 200.0f);
    struct { uint32_t* p; PostSpans::PostFxConstants k; bool simd; } c{
        buffer.Data(), {AddAmount(flash * 255.0f * scale), boost / 3.0f, vignette, table.Data()}, simd};
    ForEachRowSpan(buffer.Width, buffer.Height, [&c](size_t first, size_t count) {
        // Each span copies the constants and offsets its own table pointer, leaving the shared
        // struct unchanged across tasks.
        PostSpans::PostFxConstants k = c.k;
        k.Table += first;
        if (c.simd) PostSpans::PostFxSimd(c.p + first, count, k);
        else PostSpans::PostFxScalar(c.p + first, count, k);
    });
}

} // namespace Orvanti::Rendering
