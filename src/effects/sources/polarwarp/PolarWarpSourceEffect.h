// Polar warp: an endless polar tunnel of colour. Each pixel's radius and angle about the
// centre become a depth and an angular coordinate (with a radius wobble, spiral, twist
// and angular repeats) that one of four palettes colours. The picture depends only on the
// call; the effect keeps each pixel's radius, angle and the angle's wobble terms for the last
// frame size and wobble frequency.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "core/ColorKit.h"
#include "effects/sources/polarwarp/PolarWarpParams.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Sources {

class PolarWarpSourceEffect final : public ISourceEffect {
public:
    using Rgb = Core::ColorKit::Rgb;

    // Four pixels at a time with polynomial sines; off: libm's sines, one pixel at a time.
    static inline std::atomic<bool>& UseSimd = Rendering::UseSimdKernels;

    PolarWarpSourceEffect() = default;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    static uint32_t PaletteColor(float u, float v, float time, float colorSpeed, int colorMode, float flashBoost);
    static Rgb PlasmaColor(float u, float v, float time, float colorSpeed);
    static Rgb FireColor(float u, float v, float time, float colorSpeed);
    static Rgb IceColor(float u, float v, float time, float colorSpeed);
    static Rgb MonoColor(float u, float v, float time, float colorSpeed);
    static Rgb HsvToRgb(float hue, float saturation, float value);
    static int ClampByte(float value);  // 0..1 scale; NaN gives 0

private:
    // Per row, per group of four pixels: radii, angles, and sine and cosine of the angles
    // times the wobble's frequency, for the last frame size and frequency.
    std::vector<float> geometry_;
    int geometryWidth_ = 0, geometryHeight_ = 0;
    uint32_t geometryFreqBits_ = 0;
};

} // namespace Orvanti::Effects::Sources
