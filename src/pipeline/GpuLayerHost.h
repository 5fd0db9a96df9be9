// The GL side of GPU layers behind the pipeline's IGpuLayerHost seam: the compositor, the
// one framebuffer all GPU layers of a frame draw into, the frame texture and the two GPU
// effects, each made when first needed. Presenting uploads the CPU frame and draws it,
// then the GPU picture over it, both over the whole window. GL thread only.
#pragma once

#include <memory>

#include "rendering/IGpuLayerHost.h"
#include "rendering/gpu/GpuCompositor.h"
#include "rendering/gpu/GpuFramebuffer.h"
#include "rendering/gpu/GpuTexture.h"

namespace Orvanti::Effects::Sources::Gpu {
class GradientGpuSourceEffect;
class ShaderToyGpuSourceEffect;
} // namespace Orvanti::Effects::Sources::Gpu

namespace Orvanti::Rendering {
class RenderPipeline;
}

namespace Orvanti::Rendering::Gpu {

class GpuLayerHost final : public IGpuLayerHost {
public:
    // `screenFramebuffer`: see GpuCompositor (0 = the window).
    explicit GpuLayerHost(unsigned int screenFramebuffer = 0);
    ~GpuLayerHost() override;
    GpuLayerHost(const GpuLayerHost&) = delete;
    GpuLayerHost& operator=(const GpuLayerHost&) = delete;

    // ShaderToy layers run the user shader, every other kind the gradient.
    void RenderLayer(const Core::EffectLayer& layer, const EffectContext& context, int width, int height) override;
    bool Present(const FrameBuffer& frame, int windowWidth, int windowHeight, Core::LayerBlendMode mode,
                 float opacity) override;
    // Gradient, user shader, framebuffer, frame texture, compositor; idempotent.
    void Dispose() override;

    GpuFramebuffer* Framebuffer() const { return framebuffer_.get(); }

private:
    unsigned int screenFramebuffer_;
    std::unique_ptr<GpuCompositor> compositor_;
    std::unique_ptr<GpuFramebuffer> framebuffer_;
    std::unique_ptr<GpuTexture> frameTexture_;
    std::unique_ptr<Effects::Sources::Gpu::GradientGpuSourceEffect> gradient_;
    std::unique_ptr<Effects::Sources::Gpu::ShaderToyGpuSourceEffect> shaderToy_;
};

// Lets `pipeline` draw its UseGpu layers on the GPU (the host is made with the first one).
// Call where the pipeline for the window is created; needs the window's GL context.
void InstallGpuLayers(RenderPipeline& pipeline);

} // namespace Orvanti::Rendering::Gpu
