// Mountain landscape: a sky gradient above a horizon row and a sine-sum height field below,
// one ray per column marched from near to far, each sample that rises above the nearer
// ones' skyline lit, coloured by height, hazed and written as a vertical run. Stateless; the
// columns are independent and spread over the pool.
#pragma once

#include <cstdint>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/landscape/MountainLandscapeParams.h"

namespace Orvanti::Effects::Sources {

class MountainLandscapeSourceEffect final : public ISourceEffect {
public:
    using MountainLandscapeParams = Core::Effects::Params::MountainLandscapeParams;

    // The march ends no farther than this: a huge view distance would take millions of
    // samples per column (the haze still refers to the record's distance).
    static constexpr float kMaxMarchDistance = 100000.0f;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    static float SampleHeight(float x, float z, int octaves);
    static uint32_t GetTerrainColor(float k, int palette, float shift, float brightness);
    static void GetSkyColors(int mode, uint32_t& top, uint32_t& horizon);
    static uint32_t PackRgb(float r, float g, float b);
    static uint32_t LerpColor(uint32_t a, uint32_t b, float t);

private:
    struct FrameConstants;
    static void MarchColumns(const FrameConstants& k, Rendering::FrameBuffer& target, int x0, int x1);
};

} // namespace Orvanti::Effects::Sources
