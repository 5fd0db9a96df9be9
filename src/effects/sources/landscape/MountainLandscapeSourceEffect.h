// Mountain landscape: a sky gradient above a horizon row and a sine-sum height field below,
// one ray per column marched from near to far, each sample that rises above the nearer
// ones' skyline lit, coloured by height, hazed and written as a vertical run. Stateless; the
// columns are independent and spread over the pool (one rendering thread per instance).
// The 4-lane path marches four neighbouring columns in step (the march distances do not
// depend on the column) with SimdMath's fine sine and cosine instead of libm's (turned on by
// angle addition between seeds along the march), and takes the
// lit samples' slopes from the same sines and cosines by the angle-addition rule instead of
// four more height samples; everything after the normal takes the scalar formula's operations
// per lane (the colour four lanes at a time but for the hue palette).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/Float4.h"
#include "effects/sources/ISourceEffect.h"
#include "effects/sources/landscape/MountainLandscapeParams.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Sources {

class MountainLandscapeSourceEffect final : public ISourceEffect {
public:
    using MountainLandscapeParams = Core::Effects::Params::MountainLandscapeParams;

    // The march ends no farther than this: a huge view distance would take millions of
    // samples per column (the haze still refers to the record's distance).
    static constexpr float kMaxMarchDistance = 100000.0f;

    // The pipeline's switch: four columns per march while on.
    static inline std::atomic<bool>& UseSimd = Rendering::UseSimdKernels;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    static float SampleHeight(float x, float z, int octaves);
    static uint32_t GetTerrainColor(float k, int palette, float shift, float brightness);
    static void GetSkyColors(int mode, uint32_t& top, uint32_t& horizon);
    static uint32_t PackRgb(float r, float g, float b);
    static uint32_t LerpColor(uint32_t a, uint32_t b, float t);

private:
    struct FrameConstants;
    static void MarchColumns(const FrameConstants& k, Rendering::FrameBuffer& target, int x0, int x1);
    // Columns [4 g0, 4 g1), four at a time.
    static void MarchColumnGroups(const FrameConstants& k, Rendering::FrameBuffer& target, int g0, int g1);
    static uint32_t ShadeSample(const FrameConstants& k, float A, float hw, float slopeX, float slopeZ);
    static uint32_t Colour(const FrameConstants& k, float A, float hw, float brightness);
    // Colour of four lanes at one distance (its haze weight given), palettes other than 3.
    static Core::Int4 ColourLanes(const FrameConstants& k, Core::Float4 hw, Core::Float4 brightness,
                                  uint32_t hazeWeight);

    std::vector<uint32_t> tiles_; // the 4-lane march's runs; grows with the frame, one user at a time
};

} // namespace Orvanti::Effects::Sources
