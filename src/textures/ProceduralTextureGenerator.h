// Seamless animated textures from 4-D noise: each pixel is a point on a torus (two circles
// of radius 1), so the image tiles in both directions. Deterministic and stateless; runs
// on the caller's thread. Callers cache the result under their own key.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "textures/ProceduralTextureParams.h"

namespace Orvanti::Core::Textures {

class ProceduralTextureGenerator {
public:
    // Overwrites the first width × height pixels (std::out_of_range when `pixels` is
    // shorter). Reads every member except Time. Nothing is written for a size of 0 or less.
    static void Generate(const ProceduralTextureParams& record, float time, std::span<uint32_t> pixels, int width,
                         int height);
    static std::vector<uint32_t> GenerateNew(const ProceduralTextureParams& record, float time, int width,
                                             int height);

    static float SampleLiquidPlasma(float a, float b, float c, float d, const ProceduralTextureParams& record,
                                    float time, int32_t seed);
    static float SampleInterference(float a, float b, float c, float d, const ProceduralTextureParams& record,
                                    float time, int32_t seed);
    static float SampleSwirlVortex(float a, float b, float c, float d, const ProceduralTextureParams& record,
                                   float time, int32_t seed);
    static float SampleFractalDream(float a, float b, float c, float d, const ProceduralTextureParams& record,
                                    float time, int32_t seed);
    static float SampleNeonCellular(float a, float b, float c, float d, const ProceduralTextureParams& record,
                                    float time, int32_t seed);

    static float Smoothstep(float edge0, float edge1, float x);
};

} // namespace Orvanti::Core::Textures
