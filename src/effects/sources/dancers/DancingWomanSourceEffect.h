// Dancing woman: the shared dancer pose shaded per pixel from one signed distance to the
// body, giving an anti-aliased fill, an outline band and an additive glow, plus a strand of
// hair that trails its target with an exponential lag. The hair state lives as long as the
// instance, so one instance renders from one thread; inside a call rows run on the pool.
#pragma once

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/dancers/BodyDistance.h"
#include "effects/sources/dancers/DancerPose.h"
#include "effects/sources/dancers/DancingWomanParams.h"

namespace Orvanti::Effects::Sources {

class DancingWomanSourceEffect final : public ISourceEffect {
public:
    using DancingWomanParams = Core::Effects::Params::DancingWomanParams;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    static float HeadLift(const DancingWomanParams& p) { return 1.4f * p.HeadRadiusY; }

    // The point HairLength body units from the head centre towards the neck top; not
    // finite when the two joints coincide.
    DancerPoint ComputeHairTargetEnd(const DancingWomanParams& p, float s) const;
    struct Bounds {
        float MinX, MinY, MaxX, MaxY;
    };
    Bounds ComputeScreenBbox(const DancingWomanParams& p, float s, float pad) const;

    DancerPose Pose;
    float HairPhase = 0.0f;     // radians, never wrapped
    DancerPoint HairEnd{};      // pixels; exactly (0, 0) means not placed yet

private:
    BodyDistance body_;
};

} // namespace Orvanti::Effects::Sources
