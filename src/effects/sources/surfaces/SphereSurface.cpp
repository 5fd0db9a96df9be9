/*
 * Gives the sphere's points and exact normals from one direction function, scaled by Radius only
 * for points.
 */
#include "effects/sources/surfaces/SphereSurface.h"

#include <cmath>

#include "core/MathConstants.h"

namespace Orvanti::Effects::Sources::Surfaces {

using Core::Num::kPi;
using Core::Num::kTwoPi;

void SphereSurface::DirectionAt(float theta, float phi, float& x, float& y, float& z) {
    const float sinPhi = std::sin(phi);
    x = sinPhi * std::cos(theta);
    // y = cos φ, so v = 0 gives φ = 0 and the +y pole.
    y = std::cos(phi);
    z = sinPhi * std::sin(theta);
}

void SphereSurface::Sample(float u, float v, float& x, float& y, float& z) const {
    DirectionAt(kTwoPi * u, kPi * v, x, y, z);
    x *= Radius, y *= Radius, z *= Radius;
}

// The unit direction is already the outward normal, so no numeric differences are needed and the
// poles keep a full-length normal.
void SphereSurface::SampleNormal(float u, float v, float& nx, float& ny, float& nz) const {
    DirectionAt(kTwoPi * u, kPi * v, nx, ny, nz);
}

} // namespace Orvanti::Effects::Sources::Surfaces
