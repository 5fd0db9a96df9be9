// Bump map: an analytic sine height field per pixel, its normal from central differences,
// shaded with ambient, diffuse and Blinn specular light from one (optionally orbiting)
// light and tinted by height. Stateless; rows are spread over the pool. A 4-lane row
// kernel (polynomial sines) and the scalar one compute the same formula.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/Float4.h"
#include "effects/sources/ISourceEffect.h"
#include "effects/sources/bumpmap/BumpMapParams.h"

namespace Orvanti::Effects::Sources {

class BumpMapSourceEffect final : public ISourceEffect {
public:
    using BumpMapParams = Core::Effects::Params::BumpMapParams;

    // Chooses the 4-lane row kernel (the pipeline's own switch is not reachable here).
    static inline std::atomic<bool> UseSimd{true};

    // Everything the row kernels read, computed once per frame.
    struct FrameConstants {
        int W = 0, H = 0, Pattern = 0;
        float InvW = 0, InvH = 0, E = 0, Sx = 0, Sy = 0, Time = 0;
        float Frequency = 0, Amplitude = 0;
        float Lx = 0, Ly = 0, Lz = 0, Vx = 0, Vy = 0, Vz = 0;
        float SpecWeight = 0, SpecPower = 0, Diffuse = 0, Ambient = 0, Colorize = 0;
        float ObjectR = 0, ObjectG = 0, ObjectB = 0;
    };

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    static float Height(float x, float y, float frequency, float amplitude, float time, int pattern);
    static Core::Float4 Height(Core::Float4 x, Core::Float4 y, const FrameConstants& k);

    static FrameConstants MakeConstants(const BumpMapParams& p, float time, float flash, int width, int height);
    // Pixels [x0, x1) of row y; the 4-lane kernel leaves width mod 4 to the scalar formula.
    static void ShadeRowScalar(const FrameConstants& k, uint32_t* row, int y, int x0, int x1);
    static void ShadeRowSimd(const FrameConstants& k, uint32_t* row, int y);
};

} // namespace Orvanti::Effects::Sources
