// Relief of the two tubes: ridges blended from a sine to a sharpened sine, plus four
// layered bumps; the normal comes from finite differences 0.1 along the angle and along z.
#include <cmath>

#include "effects/sources/tubemesh/TubeMeshEffect.h"

namespace Orvanti::Effects::Sources {

float TubeMeshEffect::ReliefDisp(float theta, float z, int ridgeCount, float sharpness, float freqTheta, float freqZ,
                                 float seed) {
    float ridges = 0.0f;
    if (ridgeCount > 0) {
        const float r = std::sin(static_cast<float>(ridgeCount) * theta + seed);
        const float l = 0.5f * r + 0.5f;
        const float m = l * l * (3.0f - 2.0f * l);
        ridges = r + ((2.0f * m - 1.0f) - r) * sharpness;
    }
    const float a = theta * freqTheta, b = z * freqZ;
    const float bumps = 0.5f * std::sin(a + b + seed) + 0.3f * std::sin(1.73f * a + 1.41f * b + 1.5f * seed) +
                        0.15f * std::cos(0.5f * a + 2.09f * b + 2.3f * seed) +
                        0.05f * std::cos(3.1f * a + 0.73f * b + 0.8f * seed);
    return 0.4f * bumps + 0.6f * ridges;
}

TubeMeshEffect::Relief TubeMeshEffect::ReliefVertex(float theta, float z, float baseRadius, float amount,
                                                    int ridgeCount, float sharpness, float freqTheta, float freqZ,
                                                    float seed) {
    constexpr float h = 0.1f;
    const float r = baseRadius + amount * ReliefDisp(theta, z, ridgeCount, sharpness, freqTheta, freqZ, seed);
    const float r1 = baseRadius + amount * ReliefDisp(theta + h, z, ridgeCount, sharpness, freqTheta, freqZ, seed);
    const float r2 = baseRadius + amount * ReliefDisp(theta, z + h, ridgeCount, sharpness, freqTheta, freqZ, seed);
    const float c = std::cos(theta), s = std::sin(theta);
    const float tx = (r1 * std::cos(theta + h) - r * c) / h, ty = (r1 * std::sin(theta + h) - r * s) / h;
    const float zx = (r2 - r) * c / h, zy = (r2 - r) * s / h;
    // Tθ × Tz with Tθ = (tx, ty, 0) and Tz = (zx, zy, 1).
    const float nx = ty, ny = -tx, nz = tx * zy - ty * zx;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 0.0001f) return {r, nx / len, ny / len, nz / len};
    return {r, c, s, 0.0f};
}

} // namespace Orvanti::Effects::Sources
