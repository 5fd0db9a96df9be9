/*
 * Posterizes each pixel by luma: the Rec. 601 luma is rounded to the nearest multiple of step = 1
 * / Bands, the three channels are scaled by new over old luma and capped at 255, then blended
 * toward the source by mix, alpha kept. Apply derives step, mix and full, copies when nothing
 * would change, and hands the pool's row ranges to PosterizeRows, whose SSE groups and scalar tail
 * (PosterizePixel) take the same float steps.
 */
#include "effects/modifiers/PosterizeModifier.h"

#include <smmintrin.h>

#include <algorithm>

#include "core/Float4.h"
#include "core/Numeric.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Modifiers {

using Core::Effects::Params::PosterizeParams;
using Rendering::FrameBuffer;

namespace {
// Same threshold as the registry's Posterize IsNoOp, so both send the same mixes to a plain copy.
constexpr float kMinMix = 0.0005f;
constexpr float kFullMix = 0.9995f;
// Darker pixels stay as they are; this also caps k = q / y near 10⁴ rather than dividing by zero
// on black.
constexpr float kBlackLuma = 0.0001f;
} // namespace

uint32_t PosterizeModifier::PosterizePixel(uint32_t pixel, float step, float mix, bool full) {
    const int r = static_cast<int>((pixel >> 16) & 0xFFu);
    const int g = static_cast<int>((pixel >> 8) & 0xFFu);
    const int b = static_cast<int>(pixel & 0xFFu);
    const float y = (0.299f * static_cast<float>(r) + 0.587f * static_cast<float>(g) + 0.114f * static_cast<float>(b)) / 255.0f;
    if (y < kBlackLuma) return pixel;
    // Ties round to even, as _mm_round_ps does below. Bands 4, pixel (200, 100, 50): y ≈ 0.487, y
    // / step ≈ 1.95, q = 0.5, k ≈ 1.027, so channels of about 205.3, 102.7 and 51.3 before
    // conversion.
    const float q = Core::Num::RoundEven(y / step) * step;
    const float k = q / y;
    // k ≥ 0, so only the cap at 255 is needed; ToInt keeps a huge factor defined.
    int pr = std::min(255, Core::Num::ToInt(static_cast<float>(r) * k));
    int pg = std::min(255, Core::Num::ToInt(static_cast<float>(g) * k));
    int pb = std::min(255, Core::Num::ToInt(static_cast<float>(b) * k));
    // Mix 0.5 moves r = 200 halfway toward 205.
    if (!full) {
        pr = r + Core::Num::ToInt(static_cast<float>(pr - r) * mix);
        pg = g + Core::Num::ToInt(static_cast<float>(pg - g) * mix);
        pb = b + Core::Num::ToInt(static_cast<float>(pb - b) * mix);
    }
    return (pixel & 0xFF000000u) | static_cast<uint32_t>(pr) << 16 | static_cast<uint32_t>(pg) << 8 |
           static_cast<uint32_t>(pb);
}

void PosterizeModifier::Apply(const Rendering::EffectContext& context, const FrameBuffer& source,
                              FrameBuffer& destination) {
    const auto& p = context.ParamsOrDefault<PosterizeParams>();
    const float mix = std::min(std::max(p.Mix, 0.0f), 1.0f);  // a NaN mix fails the test below: a copy
    // Same tests as IsNoOp; whatever gets past has a step of at most 0.5.
    if (p.Bands < 2 || !(mix > kMinMix)) {
        destination.CopyFrom(source);
        return;
    }
    const bool full = mix >= kFullMix;
    const float step = 1.0f / static_cast<float>(p.Bands);
    // Each output pixel depends only on the source pixel at the same place, so rows split freely.
    Rendering::ParallelRender::RowRanges(source.Height, [&](int y0, int y1) {
        PosterizeRows(source, destination, y0, y1, step, mix, full, true);
    });
}

void PosterizeModifier::PosterizeRows(const FrameBuffer& source, FrameBuffer& destination, int y0, int y1,
                                      float step, float mix, bool full, bool fourLane) {
    using Core::Float4;
    using Core::Int4;
    const int w = source.Width;
    // Width 1283 gives 1280 four-lane pixels and three scalar ones; fourLane false makes it 0.
    const int w4 = fourLane ? w - w % 4 : 0;
    const Float4 wr(0.299f), wg(0.587f), wb(0.114f), f255(255.0f), black(kBlackLuma), stepV(step), mixV(mix);
    const Int4 byteMask(0xFF), i255(255), alphaMask(static_cast<int32_t>(0xFF000000u));
    for (int y = y0; y < y1; ++y) {
        const uint32_t* in = source.Row(y);
        uint32_t* out = destination.Row(y);
        for (int x = 0; x < w4; x += 4) {
            const Int4 px(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
            const Int4 r = px.ShiftRightLogical(16) & byteMask, g = px.ShiftRightLogical(8) & byteMask, b = px & byteMask;
            const Float4 rf = Core::ToFloat(r), gf = Core::ToFloat(g), bf = Core::ToFloat(b);
            const Float4 lum = (wr * rf + wg * gf + wb * bf) / f255;
            const Float4 n = _mm_round_ps((lum / stepV).v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
            const Float4 k = (n * stepV) / lum;
            // Luma ≥ 0.0001 bounds k by 10⁴, so every product converts in range; dark lanes,
            // where k may be undefined, are replaced by the source below.
            Int4 pr = Int4::Min(Core::TruncateToInt(rf * k), i255);
            Int4 pg = Int4::Min(Core::TruncateToInt(gf * k), i255);
            Int4 pb = Int4::Min(Core::TruncateToInt(bf * k), i255);
            if (!full) {
                pr = r + Core::TruncateToInt(Core::ToFloat(pr - r) * mixV);
                pg = g + Core::TruncateToInt(Core::ToFloat(pg - g) * mixV);
                pb = b + Core::TruncateToInt(Core::ToFloat(pb - b) * mixV);
            }
            const Int4 packed = (px & alphaMask) | pr.ShiftLeft(16) | pg.ShiftLeft(8) | pb;
            // Dark lanes are computed anyway, then swapped for the source pixel, as PosterizePixel
            // returns early for them.
            const Float4 dark = lum < black;
            const Float4 result = Float4::Select(dark, Core::BitsToFloat(px), Core::BitsToFloat(packed));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), Core::FloatToBits(result).v);
        }
        for (int x = w4; x < w; ++x) out[x] = PosterizePixel(in[x], step, mix, full);
    }
}

} // namespace Orvanti::Effects::Modifiers
