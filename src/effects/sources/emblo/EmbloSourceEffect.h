// Emblo logo: an extruded block letter inside a torus ring, at a chosen screen point and
// size, turned by three fixed angles, over transparent black. The letter's height comes
// straight from the record; the ring follows it on a damped spring integrated in substeps
// of at most 1/240 s, so a moving letter drags the ring after it with overshoot.
#pragma once

#include <memory>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/emblo/EmbloLogoMesh.h"
#include "effects/sources/emblo/EmbloParams.h"
#include "rendering/TriangleRasterizer.h"

namespace Orvanti::Effects::Sources {

class EmbloSourceEffect final : public ISourceEffect {
public:
    using EmbloParams = Core::Effects::Params::EmbloParams;

    EmbloSourceEffect();

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    // Advances the ring's spring to clip-local time t toward the letter's height.
    void StepSpring(const EmbloParams& p, float t);

    const EmbloLogoMesh& Mesh() const { return mesh_; }
    float RingOffsetY = 0.0f;
    float RingVelocityY = 0.0f;
    float LastTime;

private:
    EmbloLogoMesh mesh_;
    std::unique_ptr<Rendering::TriangleRasterizer> rasterizer_;
};

} // namespace Orvanti::Effects::Sources
