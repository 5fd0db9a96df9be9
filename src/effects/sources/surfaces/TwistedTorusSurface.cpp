/*
 * Samples the twisted torus by advancing the tube angle with the ring angle and reusing the torus
 * point; the normal is taken numerically from Sample through NumericNormal.
 */
#include "effects/sources/surfaces/TwistedTorusSurface.h"

#include "core/MathConstants.h"
#include "effects/sources/surfaces/NumericNormal.h"
#include "effects/sources/surfaces/TorusSurface.h"

namespace Orvanti::Effects::Sources::Surfaces {

using Core::Num::kTwoPi;

void TwistedTorusSurface::Sample(float u, float v, float& x, float& y, float& z) const {
    const float theta = kTwoPi * u;
    // At u = 1, theta is 2π and the tube angle gains 5π, which leaves phi half a turn ahead of u =
    // 0 modulo 2π.
    const float phi = TwistTurns * theta + kTwoPi * v;
    TorusSurface::PointAt(theta, phi, x, y, z);
}

void TwistedTorusSurface::SampleNormal(float u, float v, float& nx, float& ny, float& nz) const {
    NumericNormal([this](float a, float b, float& x, float& y, float& z) { Sample(a, b, x, y, z); }, u, v,
                  NormalOrder::DvCrossDu, nx, ny, nz);
}

} // namespace Orvanti::Effects::Sources::Surfaces
