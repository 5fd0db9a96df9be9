// Closed cylinder of radius 0.5 from y = -0.9 to 0.9. v walks the profile in three bands:
// bottom cap from the centre out (v < 0.1), the wall (0.1..0.9, both ends included), top
// cap from the rim back to the centre (v > 0.9); each band has its own flat normal.
#pragma once

#include "effects/sources/surfaces/IParametricSurface.h"

namespace Orvanti::Effects::Sources::Surfaces {

class CylinderSurface final : public IParametricSurface {
public:
    static constexpr float Radius = 0.5f;
    static constexpr float HalfHeight = 0.9f;
    // v below BottomCapEnd is the bottom cap, above TopCapStart the top cap (strict, so
    // both ends belong to the wall).
    static constexpr float BottomCapEnd = 0.1f;
    static constexpr float TopCapStart = 0.9f;
    static constexpr float CapWidth = 0.1f; // share of v per cap, centre to rim
    static constexpr float WallSpan = 0.8f;

    void Sample(float u, float v, float& x, float& y, float& z) const override;
    void SampleNormal(float u, float v, float& nx, float& ny, float& nz) const override;
};

} // namespace Orvanti::Effects::Sources::Surfaces
