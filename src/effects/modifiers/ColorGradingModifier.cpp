/*
 * Grades every pixel of a layer with alpha kept. MakeConstants folds the record, the flash level
 * and the buffer size into one ColorGradingConstants per call. Apply then copies the buffer when
 * IsIdentity holds. Otherwise it takes the 4-lane kernel when the switch is on and no hue rotation
 * is set, and the scalar kernel in every other case. Both kernels hand row ranges to
 * ParallelRender::For. SimdRows does four pixels per step, reading the per-byte steps from lookup
 * tables, and GradePixel handles its leftover columns as well as the whole scalar path.
 */
#include "effects/modifiers/ColorGradingModifier.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Float4.h"
#include "core/ColorKit.h"
#include "core/Numeric.h"
#include "rendering/ParallelRender.h"
#include "rendering/PixelSpans.h"

namespace Orvanti::Effects::Modifiers {

using Core::Float4;
using Core::Int4;
using Core::Effects::Params::ColorGradingParams;
using Rendering::FrameBuffer;

namespace {

constexpr float kInv255 = 0.003921569f;
// Temperature raises red and lowers blue by the same gain: Temperature 1 gives KR 1.18 and KB
// 0.82, with green untouched.
constexpr float kTemperatureGain = 0.18f;
// Tint scales green only: Tint −1 gives KG 0.88.
constexpr float kTintGain = 0.12f;
// A rotation of 0.1° or less in magnitude leaves the hue step off, which lets the 4-lane kernel
// run.
constexpr float kHueThresholdDegrees = 0.1f;
// Tones of magnitude 0.001 or less count as zero for SplitOn.
constexpr float kSplitThreshold = 0.001f;
constexpr float kVignetteThreshold = 0.001f;
constexpr float kThird = 0.33333334f;

// min/max with the SSE rule (a NaN first operand yields the second), so the scalar steps
// and the lanes clamp a NaN channel to the same bound.
inline float MaxSse(float a, float b) { return a > b ? a : b; }
inline float MinSse(float a, float b) { return a < b ? a : b; }
// A NaN channel becomes 0: MaxSse(NaN, 0) returns 0, and MinSse(0, 1) keeps it.
inline float Clamp01Sse(float v) { return MinSse(MaxSse(v, 0.0f), 1.0f); }

// Rounds half up by adding 0.5 before truncating, so 0.5 becomes 127.5 + 0.5 = 128. Inputs are
// already in 0..1, so the result stays in 0..255.
inline uint32_t PackChannel(float c) { return static_cast<uint32_t>(static_cast<int>(255.0f * c + 0.5f)); }

// One pixel through every step. `hue` and `split` select the optional steps; a vignette
// denominator that is not positive leaves the vignette out (a zero radius would divide by 0).
inline uint32_t GradePixel(uint32_t pixel, int x, int y, const ColorGradingConstants& c, bool hue, bool split) {
    // Byte to 0..1, then times the exposure multiplier: byte 255 at Exposure 2 gives 2.0, which
    // the contrast clamp below brings back to 1.
    float r = static_cast<float>((pixel >> 16) & 0xFFu) * kInv255 * c.Exposure;
    float g = static_cast<float>((pixel >> 8) & 0xFFu) * kInv255 * c.Exposure;
    float b = static_cast<float>(pixel & 0xFFu) * kInv255 * c.Exposure;

    // Contrast pivots on mid-grey: 0.75 at contrast 2 gives 1.0 and 0.25 gives 0.0.
    r = Clamp01Sse((r - 0.5f) * c.Contrast + 0.5f);
    g = Clamp01Sse((g - 0.5f) * c.Contrast + 0.5f);
    b = Clamp01Sse((b - 0.5f) * c.Contrast + 0.5f);

    // Balance comes after the clamp, so a channel can exceed 1 until the final clamp.
    r = r * c.KR;
    g = g * c.KG;
    b = b * c.KB;

    // Saturation scales each channel's distance from this luma, so Saturation 0 gives grey at the
    // luma level.
    const float lum = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    r = (r - lum) * c.Saturation + lum;
    g = (g - lum) * c.Saturation + lum;
    b = (b - lum) * c.Saturation + lum;

    if (hue) {
        Hsv hsv = ColorGradingModifier::RgbToHsv(r, g, b);
        // The double fmod wraps a negative sum into 0..1: H 0.1 with shift −0.25 gives −0.15, then
        // 0.85.
        hsv.H = std::fmod(std::fmod(hsv.H + c.HueShift, 1.0f) + 1.0f, 1.0f);
        const Rgb rgb = ColorGradingModifier::HsvToRgb(hsv.H, hsv.S, hsv.V);
        r = rgb.R;
        g = rgb.G;
        b = rgb.B;
    }

    if (split) {
        // Shadow tones are weighted by 1 − mean and highlight tones by the mean: a mean of 0.25
        // adds 0.75 of the shadow tone and 0.25 of the highlight tone.
        const float m = (r + g + b) * kThird;
        const float lo = 1.0f - m;
        r += lo * c.ShadowR + m * c.HighlightR;
        g += lo * c.ShadowG + m * c.HighlightG;
        b += lo * c.ShadowB + m * c.HighlightB;
    }

    r = Clamp01Sse(r);
    g = Clamp01Sse(g);
    b = Clamp01Sse(b);

    if (c.VignetteOn && c.Denominator > 0.0f) {
        const float dx = static_cast<float>(x) - c.CenterX;
        const float dy = static_cast<float>(y) - c.CenterY;
        const float d2 = dx * dx + dy * dy;
        // Squared distance over (half diagonal × radius)²: with radius 1 and strength 1 the centre
        // keeps f = 1 and a corner gets f = 0.
        const float f = Clamp01Sse(1.0f - d2 / c.Denominator * c.VignetteStrength);
        r *= f;
        g *= f;
        b *= f;
    }

    return (pixel & 0xFF000000u) | PackChannel(r) << 16 | PackChannel(g) << 8 | PackChannel(b);
}

// The vignette and split choices are compile-time, so a step that is off costs nothing in the
// loop.
template <bool Vignette, bool Split>
void SimdRows(const ColorGradingConstants& c, const FrameBuffer& source, FrameBuffer& destination, int y0, int y1) {
    const int w = c.Width;
    // Largest multiple of 4 not above the width: a width of 10 gives 8 lane columns and 2 tail
    // pixels.
    const int w4 = w - w % 4;
    const Float4 inv255(kInv255), e(c.Exposure), contrast(c.Contrast), half(0.5f), zero(0.0f), one(1.0f);
    const Float4 kr(c.KR), kg(c.KG), kb(c.KB), sat(c.Saturation);
    const Float4 wr(0.2126f), wg(0.7152f), wb(0.0722f), third(kThird);
    const Float4 sr(c.ShadowR), sg(c.ShadowG), sb(c.ShadowB), hr(c.HighlightR), hg(c.HighlightG), hb(c.HighlightB);
    const Float4 cx(c.CenterX), cy(c.CenterY), vs(c.VignetteStrength);
    // Lanes multiply by 1/D. With D ≤ 0, invD 0 gives f = 1, matching the scalar skip of the
    // vignette.
    const Float4 invD(c.Denominator > 0.0f ? 1.0f / c.Denominator : 0.0f);
    const Float4 f255(255.0f);
    const Int4 byteMask(0xFF), alphaMask(static_cast<int32_t>(0xFF000000u));
    const Float4 laneOffsets(0.0f, 1.0f, 2.0f, 3.0f);

    auto clamp01 = [&](Float4 v) { return Float4::Min(Float4::Max(v, zero), one); };
    auto pack = [&](Float4 v) { return Core::TruncateToInt(f255 * v + half) & byteMask; };

    // Exposure, contrast, clamp and balance depend on one channel byte each: taken for all 256
    // values with the same lane steps (so the same floats), then looked up per pixel.
    alignas(16) float lutR[256], lutG[256], lutB[256];
    // Sixty-four steps of four bytes each fill all 256 entries per channel with the same lane
    // arithmetic that the pixels would have used.
    for (int i = 0; i < 256; i += 4) {
        const Float4 v = Core::ToFloat(Int4(i) + Int4(_mm_setr_epi32(0, 1, 2, 3))) * inv255 * e;
        const Float4 t = clamp01((v - half) * contrast + half);
        (t * kr).Store(lutR + i);
        (t * kg).Store(lutG + i);
        (t * kb).Store(lutB + i);
    }
    for (int y = y0; y < y1; ++y) {
        const uint32_t* in = source.Row(y);
        uint32_t* out = destination.Row(y);
        const Float4 dy = Float4(static_cast<float>(y)) - cy;
        const Float4 dy2 = dy * dy;
        for (int x = 0; x < w4; x += 4) {
            const Int4 p(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
            // Pixels are little-endian, so byte 4k is blue, 4k+1 green and 4k+2 red of pixel k.
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(in + x);
            Float4 r(lutR[bytes[2]], lutR[bytes[6]], lutR[bytes[10]], lutR[bytes[14]]);
            Float4 g(lutG[bytes[1]], lutG[bytes[5]], lutG[bytes[9]], lutG[bytes[13]]);
            Float4 b(lutB[bytes[0]], lutB[bytes[4]], lutB[bytes[8]], lutB[bytes[12]]);

            const Float4 lum = wr * r + wg * g + wb * b;
            r = (r - lum) * sat + lum;
            g = (g - lum) * sat + lum;
            b = (b - lum) * sat + lum;

            if constexpr (Split) {
                const Float4 m = (r + g + b) * third;
                const Float4 lo = one - m;
                r += lo * sr + m * hr;
                g += lo * sg + m * hg;
                b += lo * sb + m * hb;
            }

            r = clamp01(r);
            g = clamp01(g);
            b = clamp01(b);

            if constexpr (Vignette) {
                // laneOffsets turns the single x into the four columns x..x+3.
                const Float4 dx = Float4(static_cast<float>(x)) + laneOffsets - cx;
                const Float4 d2 = dx * dx + dy2;
                const Float4 f = clamp01(one - d2 * invD * vs);
                r *= f;
                g *= f;
                b *= f;
            }

            // Alpha comes from the source pixel; each packed channel is masked to one byte before
            // the shift.
            const Int4 packed = (p & alphaMask) | pack(r).ShiftLeft(16) | pack(g).ShiftLeft(8) | pack(b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), packed.v);
        }
        // The tail always adds the split tone. Split is false only for zero tones with finite
        // factors, where adding it leaves the channels unchanged, so the tail matches the lanes
        // either way.
        for (int x = w4; x < w; ++x) out[x] = GradePixel(in[x], x, y, c, false, true);
    }
}

} // namespace

ColorGradingConstants ColorGradingModifier::MakeConstants(const ColorGradingParams& p, float flashIntensity,
                                                          int width, int height) {
    ColorGradingConstants c;
    c.Width = width;
    c.Height = height;
    // Flash gain grows with height beyond 200 rows: height 400 gives s = 2, and 100 gives 1.
    const float s = std::max(1.0f, static_cast<float>(height) / 200.0f);
    c.Exposure = std::exp2(p.Exposure + flashIntensity * p.FlashBoost * s);
    c.Contrast = p.Contrast;
    c.Saturation = p.Saturation;
    c.KR = 1.0f + kTemperatureGain * p.Temperature;
    c.KG = 1.0f + kTintGain * p.Tint;
    c.KB = 1.0f - kTemperatureGain * p.Temperature;
    c.HueOn = std::fabs(p.HueRotation) > kHueThresholdDegrees;
    c.HueShift = p.HueRotation / 360.0f;
    c.ShadowR = p.ShadowR;
    c.ShadowG = p.ShadowG;
    c.ShadowB = p.ShadowB;
    c.HighlightR = p.HighlightR;
    c.HighlightG = p.HighlightG;
    c.HighlightB = p.HighlightB;
    c.SplitOn = std::fabs(p.ShadowR) > kSplitThreshold || std::fabs(p.ShadowG) > kSplitThreshold ||
                std::fabs(p.ShadowB) > kSplitThreshold || std::fabs(p.HighlightR) > kSplitThreshold ||
                std::fabs(p.HighlightG) > kSplitThreshold || std::fabs(p.HighlightB) > kSplitThreshold;
    c.VignetteOn = p.VignetteStrength > kVignetteThreshold;
    c.CenterX = 0.5f * static_cast<float>(width);
    c.CenterY = 0.5f * static_cast<float>(height);
    const float halfH = 0.5f * static_cast<float>(height);
    const float halfW = 0.5f * static_cast<float>(width);
    // For 200×100 at radius 1 this is 50² + 100² = 12500.
    c.Denominator = (halfH * halfH + halfW * halfW) * (p.VignetteRadius * p.VignetteRadius);
    c.VignetteStrength = p.VignetteStrength;
    return c;
}

void ColorGradingModifier::Apply(const Rendering::EffectContext& context, const FrameBuffer& source,
                                 FrameBuffer& destination) {
    const auto& p = context.ParamsOrDefault<ColorGradingParams>();
    ColorGradingConstants c = MakeConstants(p, context.State.FlashIntensity, source.Width, source.Height);
    // The check uses exact float equality on the derived constants, so a NaN in any of them rules
    // the copy out.
    if (IsIdentity(c)) {
        // Every step is then within a few float ulps of the channel itself, far from the
        // rounding edge: both kernels give back the source bytes (tested on every colour).
        const uint32_t* from = source.Data();
        uint32_t* to = destination.Data();
        // Copies in spans of flat pixel indices rather than row by row.
        Rendering::PixelSpans::ForEachRowSpan(c.Width, c.Height, [from, to](size_t first, size_t count) {
            std::memcpy(to + first, from + first, count * sizeof(uint32_t));
        });
        return;
    }
    // The lanes have no hue step, so any hue rotation sends the work to the scalar kernel.
    if (UseSimd && !c.HueOn) {
        if (!c.VignetteOn) {
            // Neutral vignette terms: with strength 0 any factor computed from them is 1.
            c.Denominator = 1.0f;
            c.VignetteStrength = 0.0f;
        }
        ApplySimd(c, source, destination);
    } else {
        ApplyScalar(c, source, destination);
    }
}

// Tones are compared with exact zero here, while SplitOn uses the 0.001 threshold.
bool ColorGradingModifier::IsIdentity(const ColorGradingConstants& c) {
    return c.Exposure == 1.0f && c.Contrast == 1.0f && c.Saturation == 1.0f && c.KR == 1.0f && c.KG == 1.0f &&
           c.KB == 1.0f && !c.HueOn && c.ShadowR == 0.0f && c.ShadowG == 0.0f && c.ShadowB == 0.0f &&
           c.HighlightR == 0.0f && c.HighlightG == 0.0f && c.HighlightB == 0.0f && !c.VignetteOn;
}

void ColorGradingModifier::ApplyScalar(const ColorGradingConstants& c, const FrameBuffer& source,
                                       FrameBuffer& destination) {
    // Each range [y0, y1) grades its rows independently; GradePixel reads only the pixel, its
    // coordinates and the constants.
    Rendering::ParallelRender::For(c.Height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint32_t* in = source.Row(y);
            uint32_t* out = destination.Row(y);
            for (int x = 0; x < c.Width; ++x) out[x] = GradePixel(in[x], x, y, c, c.HueOn, c.SplitOn);
        }
    });
}

void ColorGradingModifier::ApplySimd(const ColorGradingConstants& c, const FrameBuffer& source,
                                     FrameBuffer& destination) {
    // With all six tones zero and finite channels the split tone adds ±0, which leaves every
    // channel as it is (a −0 clamps to +0 either way): skip it. Infinite balance or
    // saturation could make the zero terms NaN, so they keep it.
    const bool zeroTones = c.ShadowR == 0.0f && c.ShadowG == 0.0f && c.ShadowB == 0.0f && c.HighlightR == 0.0f &&
                           c.HighlightG == 0.0f && c.HighlightB == 0.0f;
    const bool finite = std::isfinite(c.KR) && std::isfinite(c.KG) && std::isfinite(c.KB) &&
                        std::isfinite(c.Saturation);
    // Any nonzero tone, or a non-finite factor, keeps the split step.
    const bool split = !(zeroTones && finite);
    Rendering::ParallelRender::For(c.Height, [&](int y0, int y1) {
        // With the vignette off the factor would be exactly 1: skip the multiply.
        if (c.VignetteOn) {
            if (split) SimdRows<true, true>(c, source, destination, y0, y1);
            else SimdRows<true, false>(c, source, destination, y0, y1);
        } else {
            if (split) SimdRows<false, true>(c, source, destination, y0, y1);
            else SimdRows<false, false>(c, source, destination, y0, y1);
        }
    });
}

// v is the largest channel and s is the chroma relative to it. Below 0.0001 the hue or saturation
// is set to 0 instead of dividing. When red is largest and g equals b, h comes out exactly 1
// (6/6), and the wrap in GradePixel folds it back. When g < b, the +6 keeps h positive: −0.5 gives
// 5.5/6 ≈ 0.917.
Hsv ColorGradingModifier::RgbToHsv(float r, float g, float b) {
    const float v = std::max(r, std::max(g, b));
    const float n = std::min(r, std::min(g, b));
    const float delta = v - n;
    const float s = v > 0.0001f ? delta / v : 0.0f;
    float h;
    if (delta < 0.0001f) h = 0.0f;
    else if (r == v) h = (std::fmod((g - b) / delta, 6.0f) + 6.0f) / 6.0f;
    else if (g == v) h = ((b - r) / delta + 2.0f) / 6.0f;
    else h = ((r - g) / delta + 4.0f) / 6.0f;
    return {h, s, v};
}

Rgb ColorGradingModifier::HsvToRgb(float h, float s, float v) { return Core::ColorKit::HsvToRgbTruncated<Rgb>(h, s, v); }

} // namespace Orvanti::Effects::Modifiers
