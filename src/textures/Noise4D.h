// Four-dimensional value noise on an integer lattice and its fractal sum. All lattice
// and hash arithmetic wraps on 32 bits; right shifts copy the sign bit.
#pragma once

#include <cstdint>

namespace Orvanti::Core::Textures {

class Noise4D {
public:
    // More octaves than this add nothing a float can hold, so the sum is cut there
    // (and a hostile count cannot stall the caller).
    static constexpr int kMaxOctaves = 64;

    static float Hash(int32_t x, int32_t y, int32_t z, int32_t w, int32_t seed);
    // The hash's finishing steps on one integer, in [0, 1).
    static float Hash01(int32_t h);
    static float Smooth(float t) { return ((t * 6.0f - 15.0f) * t + 10.0f) * (t * t * t); }
    static float ValueNoise(float x, float y, float z, float w, int32_t seed);
    // sum / norm of octaves; 0/0 (NaN) for octaves <= 0.
    static float Fbm(float x, float y, float z, float w, int octaves, int32_t seed, float lacunarity = 2.0f,
                     float gain = 0.5f);
};

} // namespace Orvanti::Core::Textures
