/*
 * Maps (u, v) onto the closed cylinder: u gives the angle about y, v picks the bottom cap, wall or
 * top cap by the same two strict tests in both methods, and sets the radius or height within that
 * band.
 */
#include "effects/sources/surfaces/CylinderSurface.h"

#include <cmath>

#include "core/MathConstants.h"

namespace Orvanti::Effects::Sources::Surfaces {

using Core::Num::kTwoPi;

void CylinderSurface::Sample(float u, float v, float& x, float& y, float& z) const {
    const float theta = kTwoPi * u;
    float r, height;
    if (v < BottomCapEnd) {
        r = v / CapWidth * Radius;
        height = -HalfHeight;
    } else if (v > TopCapStart) {
        r = (1.0f - v) / CapWidth * Radius;
        height = HalfHeight;
    } else {
        r = Radius;
        // The wall maps v from 0.1..0.9 linearly onto heights −0.9..0.9; for example v = 0.5 gives
        // 0.9 × 1 − 0.9 = 0.
        height = HalfHeight * (2.0f * (v - BottomCapEnd) / WallSpan) - HalfHeight;
    }
    x = r * std::cos(theta);
    y = height;
    z = r * std::sin(theta);
}

void CylinderSurface::SampleNormal(float u, float v, float& nx, float& ny, float& nz) const {
    nx = ny = nz = 0.0f;
    if (v < BottomCapEnd) {
        ny = -1.0f;
    } else if (v > TopCapStart) {
        ny = 1.0f;
    } else {
        const float theta = kTwoPi * u;
        nx = std::cos(theta);
        nz = std::sin(theta);
    }
}

} // namespace Orvanti::Effects::Sources::Surfaces
