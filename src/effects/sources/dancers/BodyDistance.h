// The dancing woman's body as one signed distance in pixels (negative inside): ellipses,
// tapered capsules and discs folded into a running value with a polynomial smooth minimum.
// Built once per frame from the screen joints; Eval only reads, so rows may share it.
#pragma once

#include <array>

#include "effects/sources/dancers/DancerPose.h"
#include "effects/sources/dancers/DancingWomanParams.h"

namespace Orvanti::Effects::Sources {

class BodyDistance {
public:
    static float TaperedCapsuleSdf(DancerPoint p, DancerPoint a, DancerPoint b, float ra, float rb);
    static float EllipseSdf(DancerPoint p, DancerPoint centre, float rx, float ry);
    // A non-finite side drops out of the union (the other side is returned).
    static float SmoothMin(float a, float b, float k);

    // screen: the projected joints; s: pixels per body unit without the zoom;
    // hairEnd: the lagged hair end in pixels; hairPhase: the sway phase in radians.
    void Build(const Core::Effects::Params::DancingWomanParams& p, const DancerPose::Joints& screen, float s,
               DancerPoint hairEnd, float hairPhase);
    float Eval(DancerPoint p) const;

private:
    enum class Kind : unsigned char { Ellipse, FrameEllipse, Capsule, Disc };
    struct Shape {
        Kind Type;
        DancerPoint A, B;  // centre, or capsule ends
        float R0, R1;      // radii (rx, ry for ellipses)
        float K;           // blend width of the merge (unused for the first shape)
    };
    std::array<Shape, 22> shapes_{};
    int count_ = 0;
    float cosTheta_ = 1.0f, sinTheta_ = 0.0f;
};

} // namespace Orvanti::Effects::Sources
