// A closed surface of about unit size over the square 0..1 × 0..1 of (u, v): a point and
// an outward unit normal for every (u, v). Local frame: y is the axis of symmetry and u
// runs once around it (u = 0 on +x, u = 0.25 on +z). Implementations hold no data, are
// safe from any thread and clamp nothing: trigonometric forms simply repeat outside 0..1.
#pragma once

namespace Orvanti::Effects::Sources::Surfaces {

class IParametricSurface {
public:
    virtual ~IParametricSurface() = default;
    virtual void Sample(float u, float v, float& x, float& y, float& z) const = 0;
    virtual void SampleNormal(float u, float v, float& nx, float& ny, float& nz) const = 0;
};

} // namespace Orvanti::Effects::Sources::Surfaces
