// Radial gradient: a pulsing elliptical glow with moving rings around a drifting centre.
// Takes no record. A scalar and a 4-lane kernel compute the same formula (the 4-lane one
// with SimdMath's polynomial sine); rows are shared out over the worker pool.
#pragma once

#include <cstdint>

#include "core/Float4.h"
#include "effects/sources/ISourceEffect.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Sources {

class RadialGradientSourceEffect final : public ISourceEffect {
public:
    // The render pipeline's scalar / 4-lane switch.
    static inline std::atomic<bool>& UseSimd = Rendering::UseSimdKernels;

    RadialGradientSourceEffect() = default;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    // The two kernels over rows [rowStart, rowEnd) of the target; (cx, cy) in pixels.
    static void RenderScalar(Rendering::FrameBuffer& target, float cx, float cy, float radiusScale, float ringPhase,
                             float flash, int rowStart, int rowEnd);
    static void RenderSimd(Rendering::FrameBuffer& target, float cx, float cy, float radiusScale, float ringPhase,
                           float flash, int rowStart, int rowEnd);
    static Core::Float4 SmoothStepSimd(float edge0, float edge1, Core::Float4 v);
    static float SmoothStep(float edge0, float edge1, float v);
    static int ClampToByte(float value);  // NaN gives 0
};

} // namespace Orvanti::Effects::Sources
