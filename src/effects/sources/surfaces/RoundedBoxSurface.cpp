/*
 * Samples the sphere's parametrisation at radius 0.65 and derives its normal numerically from that
 * point function.
 */
#include "effects/sources/surfaces/RoundedBoxSurface.h"

#include "core/MathConstants.h"
#include "effects/sources/surfaces/NumericNormal.h"
#include "effects/sources/surfaces/SphereSurface.h"

namespace Orvanti::Effects::Sources::Surfaces {

using Core::Num::kPi;
using Core::Num::kTwoPi;

void RoundedBoxSurface::Sample(float u, float v, float& x, float& y, float& z) const {
    SphereSurface::DirectionAt(kTwoPi * u, kPi * v, x, y, z);
    x *= Radius, y *= Radius, z *= Radius;
}

void RoundedBoxSurface::SampleNormal(float u, float v, float& nx, float& ny, float& nz) const {
    // For this parametrisation du × dv is sin φ times the outward direction, so the order gives
    // outward normals away from the poles.
    NumericNormal([this](float a, float b, float& x, float& y, float& z) { Sample(a, b, x, y, z); }, u, v,
                  NormalOrder::DuCrossDv, nx, ny, nz);
}

} // namespace Orvanti::Effects::Sources::Surfaces
