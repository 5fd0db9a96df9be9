/*
 * Maps a unit direction to spherical texture coordinates and repairs triangles that straddle the u
 * wrap.
 */
#include "effects/sources/metaballs/SphericalUv.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/MathConstants.h"
#include "core/Numeric.h"

namespace Orvanti::Effects::Sources {

namespace {
using ::Orvanti::Core::Num::kTwoPi;
using ::Orvanti::Core::Num::kPi;
} // namespace

void SphericalUv(float nx, float ny, float nz, float& u, float& v) {
    u = std::atan2(nz, nx) / kTwoPi + 0.5f;
    // The clamp keeps acos away from NaN when rounding pushes ny just past ±1.
    v = std::acos(Core::Num::Clamp(ny, -1.0f, 1.0f)) / kPi;
}

void FixUvSeam(std::span<float> u, int vertexCount) {
    const size_t count = std::min(u.size(), static_cast<size_t>(std::max(0, vertexCount)));
    for (size_t i = 0; i + 2 < count; i += 3) {
        float& a = u[i];
        float& b = u[i + 1];
        float& c = u[i + 2];
        // For u values 0.95, 0.02 and 0.97 the 0.02 becomes 1.02, so the triangle spans 0.07
        // instead of 0.95.
        if (std::fabs(a - b) > 0.5f || std::fabs(b - c) > 0.5f || std::fabs(a - c) > 0.5f) {
            if (a < 0.5f) a += 1.0f;
            if (b < 0.5f) b += 1.0f;
            if (c < 0.5f) c += 1.0f;
        }
    }
}

} // namespace Orvanti::Effects::Sources
