// The torus with its tube angle advanced 2.5 turns per revolution of the ring. The half
// turn left over means the column u = 1 is the column u = 0 shifted half way round the
// tube; the point set still closes. Normal: the numeric dv × du, outward for this
// parametrisation.
#pragma once

#include "effects/sources/surfaces/IParametricSurface.h"

namespace Orvanti::Effects::Sources::Surfaces {

class TwistedTorusSurface final : public IParametricSurface {
public:
    static constexpr float TwistTurns = 2.5f; // tube turns per ring turn

    void Sample(float u, float v, float& x, float& y, float& z) const override;
    void SampleNormal(float u, float v, float& nx, float& ny, float& nz) const override;
};

} // namespace Orvanti::Effects::Sources::Surfaces
