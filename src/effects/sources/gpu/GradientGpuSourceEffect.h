// The built-in animated RGB gradient, the smoke test of the GPU path: three sines over
// the texture coordinate on the clip-local time (else the frame time). Ignores every
// parameter record and any flash. GL thread only.
#pragma once

#include "rendering/gpu/FullscreenQuad.h"
#include "rendering/gpu/IGpuSourceEffect.h"
#include "rendering/gpu/ShaderProgram.h"

namespace Orvanti::Effects::Sources::Gpu {

class GradientGpuSourceEffect final : public Rendering::Gpu::IGpuSourceEffect {
public:
    // A build failure (never on a 3.3 core context) leaves the constructor.
    GradientGpuSourceEffect();
    ~GradientGpuSourceEffect() override { Dispose(); }
    GradientGpuSourceEffect(const GradientGpuSourceEffect&) = delete;
    GradientGpuSourceEffect& operator=(const GradientGpuSourceEffect&) = delete;

    void Render(const Rendering::EffectContext& context, Rendering::Gpu::GpuFramebuffer& target) override;
    // Idempotent.
    void Dispose();

    static const char* const VertexText;
    static const char* const FragmentText;

private:
    Rendering::Gpu::ShaderProgram program_;
    Rendering::Gpu::FullscreenQuad quad_;
};

} // namespace Orvanti::Effects::Sources::Gpu
