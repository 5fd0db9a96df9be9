/*
 * Maps the unit square onto the torus: u and v scale to full turns of the ring and tube angles,
 * which Sample passes to PointAt.
 */
#include "effects/sources/surfaces/TorusSurface.h"

#include <cmath>

#include "core/MathConstants.h"

namespace Orvanti::Effects::Sources::Surfaces {

using Core::Num::kTwoPi;

void TorusSurface::PointAt(float theta, float phi, float& x, float& y, float& z) {
    const float r = RingRadius + TubeRadius * std::cos(phi);
    x = r * std::cos(theta);
    y = TubeRadius * std::sin(phi);
    z = r * std::sin(theta);
}

void TorusSurface::Sample(float u, float v, float& x, float& y, float& z) const {
    PointAt(kTwoPi * u, kTwoPi * v, x, y, z);
}

// The unit normal points from the ring circle to the point, so neither radius appears; at v = 0 it
// is (cos θ, 0, sin θ).
void TorusSurface::SampleNormal(float u, float v, float& nx, float& ny, float& nz) const {
    const float theta = kTwoPi * u, phi = kTwoPi * v;
    const float cosPhi = std::cos(phi);
    nx = std::cos(theta) * cosPhi;
    ny = std::sin(phi);
    nz = std::sin(theta) * cosPhi;
}

} // namespace Orvanti::Effects::Sources::Surfaces
