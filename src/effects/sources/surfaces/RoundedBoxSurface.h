// The "rounded box" of the shape list: the sphere's parametrisation at radius 0.65, so a
// morph from the sphere shrinks it rather than squaring it. Its normal is the numeric
// du × dv, which vanishes at the poles (v = 0 and v = 1).
#pragma once

#include "effects/sources/surfaces/IParametricSurface.h"

namespace Orvanti::Effects::Sources::Surfaces {

class RoundedBoxSurface final : public IParametricSurface {
public:
    static constexpr float Radius = 0.65f;

    void Sample(float u, float v, float& x, float& y, float& z) const override;
    void SampleNormal(float u, float v, float& nx, float& ny, float& nz) const override;
};

} // namespace Orvanti::Effects::Sources::Surfaces
