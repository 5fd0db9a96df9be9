/*
 * Turns integer lattice corners into hash values in [0, 1) and blends the sixteen corners of a 4D
 * cell, weighted by the smoothed fractions of each coordinate. Fbm then sums octaves of that
 * noise: each octave changes the seed by 17, multiplies the coordinates by the lacunarity and the
 * amplitude by the gain.
 */
#include "textures/Noise4D.h"

#include <bit>
#include <cmath>

#include "core/Numeric.h"

namespace Orvanti::Core::Textures {

namespace {
using Num::WrapAdd;
using Num::WrapMul;

// Lattice cell of one coordinate. Far beyond the 32-bit range the cell index wraps instead
// of saturating, so very high octaves stay finite (the fraction is 0 there anyway).
inline int32_t Cell(float v, float& fraction) {
    const float fl = std::floor(v);
    fraction = v - fl;
    // Keeping only the low 32 bits of the 64-bit floor is what makes the index wrap: a floor of
    // 2^32 + 5 gives cell 5.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(Num::ToInt64(fl))));
}

inline float Lerp(float p, float q, float s) { return (q - p) * s + p; }
} // namespace

float Noise4D::Hash01(int32_t h) {
    h ^= h >> 16; // arithmetic shift: the sign is copied in
    h = WrapMul(h, 0x45D9F3B);
    h ^= h >> 16;
    // The low 23 hash bits become the mantissa of a float with the exponent of 1.0. That float
    // lies in [1, 2), so subtracting 1 gives [0, 1) in steps of 2^-23.
    const uint32_t bits = (static_cast<uint32_t>(h) & 0x7FFFFFu) | 0x3F800000u;
    return std::bit_cast<float>(bits) - 1.0f;
}

float Noise4D::Hash(int32_t x, int32_t y, int32_t z, int32_t w, int32_t seed) {
    int32_t h = WrapMul(x, 127);
    h = WrapAdd(h, WrapMul(y, 311));
    h = WrapAdd(h, WrapMul(z, 74161));
    h = WrapAdd(h, WrapMul(w, 104729));
    h = WrapAdd(h, WrapMul(seed, 1013904223));
    return Hash01(h);
}

float Noise4D::ValueNoise(float x, float y, float z, float w, int32_t seed) {
    float fx, fy, fz, fw;
    const int32_t ix = Cell(x, fx), iy = Cell(y, fy), iz = Cell(z, fz), iw = Cell(w, fw);
    // Smooth has zero slope and curvature at 0 and 1, so neighbouring cells join smoothly. For
    // example, Smooth(0.5) = 0.5.
    const float sx = Smooth(fx), sy = Smooth(fy), sz = Smooth(fz), sw = Smooth(fw);
    const int32_t ix1 = WrapAdd(ix, 1), iy1 = WrapAdd(iy, 1), iz1 = WrapAdd(iz, 1), iw1 = WrapAdd(iw, 1);

    // One (z, w) plane: its four corners are blended along x, then along y. Four such planes are
    // then blended along z and w, sixteen hashes in all.
    auto plane = [&](int32_t cz, int32_t cw) {
        const float x00 = Lerp(Hash(ix, iy, cz, cw, seed), Hash(ix1, iy, cz, cw, seed), sx);
        const float x10 = Lerp(Hash(ix, iy1, cz, cw, seed), Hash(ix1, iy1, cz, cw, seed), sx);
        return Lerp(x00, x10, sy);
    };
    const float w0 = Lerp(plane(iz, iw), plane(iz1, iw), sz);
    const float w1 = Lerp(plane(iz, iw1), plane(iz1, iw1), sz);
    return Lerp(w0, w1, sw);
}

float Noise4D::Fbm(float x, float y, float z, float w, int octaves, int32_t seed, float lacunarity, float gain) {
    if (octaves > kMaxOctaves) octaves = kMaxOctaves;
    float amplitude = 0.5f, sum = 0.0f, norm = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        const float n = ValueNoise(x, y, z, w, WrapAdd(seed, WrapMul(17, i)));
        sum += n * amplitude;
        norm += amplitude;
        x *= lacunarity;
        y *= lacunarity;
        z *= lacunarity;
        w *= lacunarity;
        amplitude *= gain;
    }
    // Dividing by the summed amplitudes keeps the result a weighted average of values in [0, 1).
    // With gain 0.5 and 3 octaves, norm is 0.875.
    return sum / norm;
}

} // namespace Orvanti::Core::Textures
