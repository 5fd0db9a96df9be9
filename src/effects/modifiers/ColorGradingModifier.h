// Colour grading of a layer, per pixel: exposure (plus the flash), contrast, balance,
// saturation, optional hue rotation, split tone, clamp and vignette, alpha kept. Stateless;
// a scalar kernel and a 4-lane one (no hue step) run the same steps over the worker pool.
#pragma once

#include "rendering/SimdSwitch.h"

#include <cstdint>

#include "effects/modifiers/ColorGradingParams.h"
#include "effects/modifiers/IModifierEffect.h"

namespace Orvanti::Effects::Modifiers {

// Everything the row kernels read, derived once per call from the record, the flash
// level and the buffer size.
struct ColorGradingConstants {
    int Width = 0;
    int Height = 0;
    float Exposure = 1.0f;  // multiplier 2^(stops + flash term)
    float Contrast = 1.0f;
    float Saturation = 1.0f;
    float KR = 1.0f, KG = 1.0f, KB = 1.0f;
    bool HueOn = false;
    float HueShift = 0.0f;  // turns
    bool SplitOn = false;
    float ShadowR = 0.0f, ShadowG = 0.0f, ShadowB = 0.0f;
    float HighlightR = 0.0f, HighlightG = 0.0f, HighlightB = 0.0f;
    bool VignetteOn = false;
    float CenterX = 0.0f, CenterY = 0.0f;
    float Denominator = 1.0f;  // (half diagonal × radius)²
    float VignetteStrength = 0.0f;
};

struct Hsv {
    float H, S, V;
};
struct Rgb {
    float R, G, B;
};

class ColorGradingModifier final : public IModifierEffect {
public:
    // Stand-in for the pipeline's process-wide 4-lane switch (on from start-up).
    static inline std::atomic<bool>& UseSimd = Rendering::UseSimdKernels;

    void Apply(const Rendering::EffectContext& context, const Rendering::FrameBuffer& source,
               Rendering::FrameBuffer& destination) override;

    static ColorGradingConstants MakeConstants(const Core::Effects::Params::ColorGradingParams& p,
                                               float flashIntensity, int width, int height);

    // Settings under which grading gives back every byte (exposure, contrast, balance and
    // saturation 1, no hue, tones or vignette); Apply then copies.
    static bool IsIdentity(const ColorGradingConstants& c);

    // Both kernels grade every row of `source` into `destination` (same size).
    static void ApplyScalar(const ColorGradingConstants& c, const Rendering::FrameBuffer& source,
                            Rendering::FrameBuffer& destination);
    // No hue step; always adds the split tone; lanes multiply by 1/D (0 when D ≤ 0).
    static void ApplySimd(const ColorGradingConstants& c, const Rendering::FrameBuffer& source,
                          Rendering::FrameBuffer& destination);

    // h in turns (0..1).
    static Hsv RgbToHsv(float r, float g, float b);
    static Rgb HsvToRgb(float h, float s, float v);
};

} // namespace Orvanti::Effects::Modifiers
