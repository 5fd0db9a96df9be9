// Ring of radius 0.55 around the y axis with a tube of radius 0.25: u goes around the
// ring, v around the tube from the outer equator (v = 0.25 is the tube's top).
#pragma once

#include "effects/sources/surfaces/IParametricSurface.h"

namespace Orvanti::Effects::Sources::Surfaces {

class TorusSurface final : public IParametricSurface {
public:
    static constexpr float RingRadius = 0.55f;
    static constexpr float TubeRadius = 0.25f;

    void Sample(float u, float v, float& x, float& y, float& z) const override;
    void SampleNormal(float u, float v, float& nx, float& ny, float& nz) const override;

    // The torus point at ring angle theta and tube angle phi (radians); the twisted torus
    // shares it with its own tube angle.
    static void PointAt(float theta, float phi, float& x, float& y, float& z);
};

} // namespace Orvanti::Effects::Sources::Surfaces
