// Radial gradient: a pulsing elliptical glow with moving rings around a drifting centre.
// Takes no record. The scalar kernel computes the formula per pixel; the 4-lane one computes
// it (with SimdMath's polynomial sine) once per frame into a table by distance from the
// centre, which the pixels look up. Rows are shared out over the worker pool.
#pragma once

#include <array>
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
    // The colour by distance d (in radius units): entry i for d = i / kTableScale, the last
    // four past the point where the picture stops changing.
    static constexpr int kTableSize = 4096;
    static constexpr float kTableScale = kTableSize / 0.62f;
    using Table = std::array<uint32_t, kTableSize + 4>;
    static void BuildTable(float ringPhase, float flash, Table& table);
    // Whole groups of four from the table; the last few pixels of a row take the scalar formula.
    static void RenderSimd(Rendering::FrameBuffer& target, float cx, float cy, float radiusScale, float ringPhase,
                           float flash, const Table& table, int rowStart, int rowEnd);
    // The shading of four distances, as the scalar formula with the polynomial sine.
    static Core::Int4 ShadeSimd(Core::Float4 d, float ringPhase, float flash);
    static Core::Float4 SmoothStepSimd(float edge0, float edge1, Core::Float4 v);
    static float SmoothStep(float edge0, float edge1, float v);
    static int ClampToByte(float value);  // NaN gives 0

private:
    Table table_{}; // this frame's colours by distance; one rendering thread per instance
};

} // namespace Orvanti::Effects::Sources
