/*
 * Implements the per-letter formulas: motion offsets, Jelly scale, colour schemes, and the brushes
 * and geometry of the drawing passes. Each function maps the record and frame values to a result
 * and keeps no state. Colours stay floats in 0..1 until the brush functions turn them into ARGB
 * bytes through ClampByte.
 */
#include "effects/sources/text/TextLetterStyle.h"

#include <cmath>
#include <cstdint>

#include "core/Numeric.h"
#include "core/ColorKit.h"

namespace Orvanti::Effects::Sources::TextStyle {

using Core::Effects::Params::TextAlignment;
using Core::Effects::Params::TextAnimationMode;
using Core::Effects::Params::TextColorMode;
using Core::Effects::Params::TextLetterEffect;

namespace {
// fmod keeps the sign of v, so a negative argument gives a value in (-1, 0].
float Frac(float v) { return std::fmod(v, 1.0f); }
using Core::Num::Clamp01; // NaN stays NaN
} // namespace

int ClampByte(float v) { return Core::ColorKit::ByteTruncated(v); }

// Packs the channels as 0xAARRGGBB, with alpha in the top byte.
uint32_t Argb(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}

float ApplyLetterEffect(const TextParams& p, int index, const LetterClock& clock, float y) {
    const float i = static_cast<float>(index);
    const float t = clock.Time;
    const float lt = clock.LocalTime;
    const float h = clock.Height;
    if (p.AnimationMode == TextAnimationMode::SineScroll) {
        y += std::sin(i * p.SineFrequency + t * p.LetterWobbleSpeed) * p.SineAmplitude * h;
    } else if (p.AnimationMode == TextAnimationMode::WaveIn) {
        // WaveIn: each letter starts 0.08 s after the previous one and settles in 0.25 s. For
        // letter 5 at lt = 0.5, m = 0.4 and the offset is 0.36 × H/2 = 0.18 H.
        const float m = Clamp01((lt - 0.08f * i) * 4.0f);
        y += (1.0f - m) * (1.0f - m) * h * 0.5f;
    }
    const float amp = h * p.LetterWobbleAmount;
    const float angle = i * p.LetterPhaseSpread + t * p.LetterWobbleSpeed;
    switch (p.LetterEffect) {
    case TextLetterEffect::SineWave: y += std::sin(angle) * amp; break;
    case TextLetterEffect::Bounce: y += std::fabs(std::sin(angle)) * amp; break;
    case TextLetterEffect::Elastic: {
        // Elastic: each letter starts 0.12 s after the previous one. Until then d is held at 0, so
        // the sine gives no offset; afterwards the sine decays by exp(-3d).
        float d = lt - 0.12f * i;
        if (d < 0.0f) d = 0.0f;
        y += std::sin(d * p.LetterWobbleSpeed * 3.0f) * std::exp(-3.0f * d) * amp;
        break;
    }
    default: break; // None, Jelly (scales instead) and unknown values
    }
    return y;
}

LetterScale ComputeLetterScale(const TextParams& p, int index, float time) {
    if (p.LetterEffect != TextLetterEffect::Jelly) return {};
    const float angle = static_cast<float>(index) * p.LetterPhaseSpread + time * p.LetterWobbleSpeed;
    // Jelly swings X and Y a quarter turn apart (sin and cos) around 1, by twice the wobble
    // amount.
    return {std::sin(angle) * p.LetterWobbleAmount * 2.0f + 1.0f, std::cos(angle) * p.LetterWobbleAmount * 2.0f + 1.0f};
}

Rgb HsvToRgb(float h, float s, float v) { return Core::ColorKit::HsvToRgbWrappedNanLast<Rgb>(h, s, v); }

Rgb ComputeCharColor(const TextParams& p, int index, int count, float time, float pulse, float shock) {
    const float i = static_cast<float>(index);
    Rgb c;
    switch (p.ColorMode) {
    case TextColorMode::Rainbow:
        // Rainbow spreads the letters across one hue turn; a count below 2 divides by 1.
        c = HsvToRgb(Frac(i / static_cast<float>(count > 1 ? count : 1) + time * p.HueSpeed + p.HueOffset), 0.85f,
                     0.9f);
        break;
    case TextColorMode::Plasma: {
        const float u = time * p.HueSpeed;
        c = HsvToRgb(Frac(std::sin(2.0f * u + 0.4f * i) * 0.5f + 0.5f + 0.3f * u + p.HueOffset), 0.9f, 0.85f);
        break;
    }
    case TextColorMode::Gradient: {
        // The first letter gets Color and the last GradientEnd; a single letter gets Color.
        const float f = count > 1 ? i / static_cast<float>(count - 1) : 0.0f;
        c = {p.ColorR + (p.GradientEndR - p.ColorR) * f, p.ColorG + (p.GradientEndG - p.ColorG) * f,
             p.ColorB + (p.GradientEndB - p.ColorB) * f};
        break;
    }
    case TextColorMode::CopperBars:
        c = HsvToRgb(Frac(0.07f * i + time * p.HueSpeed + p.HueOffset), 0.7f, 0.95f);
        break;
    case TextColorMode::Fire: {
        const float w = std::sin(2.0f * time * p.HueSpeed + 0.5f * i) * 0.5f + 0.5f;
        // w lies in 0..1: red runs from 0.5 up to a cap of 1 while green and blue scale with w,
        // from dark red to orange.
        c = {Core::Num::Min(1.0f, 0.6f * w + 0.5f), 0.6f * w, 0.15f * w};
        break;
    }
    default: c = {p.ColorR, p.ColorG, p.ColorB}; break;
    }
    // The boost is only capped above, so a negative pulse or shock lowers the channels and
    // ClampByte handles values under 0 later.
    const float boost = pulse * 0.08f + shock * 0.14f;
    c.R = Core::Num::Min(1.0f, c.R + boost);
    c.G = Core::Num::Min(1.0f, c.G + boost);
    c.B = Core::Num::Min(1.0f, c.B + boost);
    return c;
}

float ComputeEdgeFade(float y, float height, float fadeFraction) {
    // Fractions at or below 0.001, or zones under a pixel, turn fading off. With H = 480 and f =
    // 0.1 the zone is 48, so y = 24 gives 0.5.
    if (fadeFraction <= 0.001f) return 1.0f;
    const float zone = fadeFraction * height;
    if (zone < 1.0f) return 1.0f;
    if (y < zone) return Clamp01(y / zone);
    if (y > height - zone) return Clamp01((height - y) / zone);
    return 1.0f;
}

float LineXOffset(TextAlignment alignment, float lineWidth, float blockWidth) {
    if (alignment == TextAlignment::Left) return 0.0f;
    if (alignment == TextAlignment::Right) return blockWidth - lineWidth;
    return (blockWidth - lineWidth) * 0.5f;
}

uint32_t ShadowBrush(const TextParams& p, float fade) {
    // Alpha is the glow intensity × 180 as a byte, scaled by fade; the default 0.7 gives 126 at
    // full fade. The check below keeps a negative product from going under 0.
    const int alpha = Core::Num::Min(255, Core::Num::ToInt(static_cast<float>(ClampByte(p.GlowIntensity * 180.0f)) * fade));
    return Argb(alpha < 0 ? 0 : alpha, ClampByte(255.0f * p.ShadowR), ClampByte(255.0f * p.ShadowG),
                ClampByte(255.0f * p.ShadowB));
}

GlowHalo ComputeGlowHalo(const TextParams& p, float pulse, float shock, float fade) {
    GlowHalo halo;
    const int alpha =
        Core::ColorKit::ByteTruncated(static_cast<float>(ClampByte(p.GlowIntensity * 180.0f + pulse * 40.0f + shock * 80.0f)) * fade);
    halo.Brush = Argb(alpha, ClampByte(255.0f * p.GlowR + pulse * 30.0f + shock * 50.0f),
                      ClampByte(255.0f * p.GlowG + shock * 20.0f), ClampByte(255.0f * p.GlowB + pulse * 30.0f + shock * 30.0f));
    // Pulse and shock widen the halo. The default radius of 3 with neither gives step 1 and 29
    // copies inside the circle.
    const int radius = Core::Num::Min(Core::Num::ToInt(pulse * 2.0f + p.GlowRadius + shock * 4.0f), kMaxGlowRadius);
    halo.Radius = radius;
    if (radius < 0) return halo; // a negative radius draws nothing
    const int64_t r = radius;
    // 64-bit so that r × r cannot overflow at the 2^20 cap. A step of r / 3 keeps the grid near 7
    // per axis (r = 9 gives offsets at multiples of 3), and the Count check caps the copies at
    // kMaxCopies.
    const int64_t step = r / 3 >= 1 ? r / 3 : 1;
    for (int64_t dy = -r; dy <= r; dy += step)
        for (int64_t dx = -r; dx <= r; dx += step)
            if (dx * dx + dy * dy <= r * r && halo.Count < GlowHalo::kMaxCopies)
                halo.Offsets[static_cast<size_t>(halo.Count++)] = {static_cast<int>(dx), static_cast<int>(dy)};
    return halo;
}

uint32_t FaceBrush(Rgb colour, float flash, float flashResponse, int alpha) {
    // Flash brightens all three channels equally by flash × response × 60 before the byte clamp.
    const float add = flash * flashResponse * 60.0f;
    return Argb(alpha, ClampByte(255.0f * colour.R + add), ClampByte(255.0f * colour.G + add),
                ClampByte(255.0f * colour.B + add));
}

int ShockOutlineDistance(float shock, float height) {
    // Grows with shock and target height: H = 400 with no shock gives 2 px, and the result is
    // never under 1.
    const int d = Core::Num::ToInt((shock * 3.0f + 1.0f) * height / 200.0f);
    return d < 1 ? 1 : d;
}

// Alpha runs from 50 with no shock to 200 at shock 1.
uint32_t ShockOutlineBrush(float shock) { return Argb(ClampByte(shock * 150.0f + 50.0f), 255, 255, 255); }

int FadeAlpha(float fade) { return Core::ColorKit::ByteTruncated(fade * 255.0f); }

} // namespace Orvanti::Effects::Sources::TextStyle
