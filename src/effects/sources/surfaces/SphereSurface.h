// Sphere of radius 0.75: v = 0 is the top pole, 0.5 the equator, 1 the bottom pole.
#pragma once

#include "effects/sources/surfaces/IParametricSurface.h"

namespace Orvanti::Effects::Sources::Surfaces {

class SphereSurface final : public IParametricSurface {
public:
    static constexpr float Radius = 0.75f;

    void Sample(float u, float v, float& x, float& y, float& z) const override;
    void SampleNormal(float u, float v, float& nx, float& ny, float& nz) const override;

    // Unit direction at longitude theta and polar angle phi (0 = +y), radians; the rounded
    // box scales the same parametrisation.
    static void DirectionAt(float theta, float phi, float& x, float& y, float& z);
};

} // namespace Orvanti::Effects::Sources::Surfaces
