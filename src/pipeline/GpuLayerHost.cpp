/*
 * Builds GL objects only when first needed and draws GPU layers into a single offscreen
 * framebuffer that follows the size RenderLayer is given. RenderLayer picks the ShaderToy effect
 * or the gradient effect by the layer's kind. Present uploads the CPU frame into a texture and
 * composites it, then the framebuffer, over the window. Present returns false until a RenderLayer
 * call has created the compositor and the framebuffer, so RenderLayer has to come first. Dispose
 * releases the GL objects and resets every pointer, so a later RenderLayer rebuilds what it needs.
 */
#include "pipeline/GpuLayerHost.h"

#include <span>

#include "effects/sources/gpu/GradientGpuSourceEffect.h"
#include "effects/sources/gpu/ShaderToyGpuSourceEffect.h"
#include "pipeline/RenderPipeline.h"

namespace Orvanti::Rendering::Gpu {

using Effects::Sources::Gpu::GradientGpuSourceEffect;
using Effects::Sources::Gpu::ShaderToyGpuSourceEffect;

GpuLayerHost::GpuLayerHost(unsigned int screenFramebuffer) : screenFramebuffer_(screenFramebuffer) {}

GpuLayerHost::~GpuLayerHost() { Dispose(); }

void GpuLayerHost::RenderLayer(const Core::EffectLayer& layer, const EffectContext& context, int width, int height) {
    if (!compositor_) compositor_ = std::make_unique<GpuCompositor>(screenFramebuffer_);
    // A size change replaces the framebuffer rather than resizing it. The GL object is released
    // through Dispose before the owner is reset, and the next line creates the new one at the
    // requested size.
    if (framebuffer_ && (framebuffer_->Width != width || framebuffer_->Height != height)) {
        framebuffer_->Dispose();
        framebuffer_.reset();
    }
    if (!framebuffer_) framebuffer_ = std::make_unique<GpuFramebuffer>(width, height);

    // Every GPU layer of a frame renders into the same framebuffer, so only the last one rendered
    // is left for Present to show.
    if (layer.Kind == SourceEffectKind::ShaderToy) {
        if (!shaderToy_) shaderToy_ = std::make_unique<ShaderToyGpuSourceEffect>();
        shaderToy_->Render(context, *framebuffer_);
    } else {
        if (!gradient_) gradient_ = std::make_unique<GradientGpuSourceEffect>();
        gradient_->Render(context, *framebuffer_);
    }
}

bool GpuLayerHost::Present(const FrameBuffer& frame, int windowWidth, int windowHeight, Core::LayerBlendMode mode,
                           float opacity) {
    // Returns false when no GPU layer has been rendered yet, which lets the caller present the CPU
    // frame its own way.
    if (!compositor_ || !framebuffer_) return false;
    // The frame texture is rebuilt only when the CPU frame's size changes; otherwise each Present
    // just uploads the new pixels into it.
    if (frameTexture_ && (frameTexture_->Width != frame.Width || frameTexture_->Height != frame.Height)) {
        frameTexture_->Dispose();
        frameTexture_.reset();
    }
    if (!frameTexture_) frameTexture_ = std::make_unique<GpuTexture>(frame.Width, frame.Height);
    frameTexture_->UploadFromArgb(std::span<const uint32_t>(frame.Pixels));
    compositor_->BeginFrameToScreen(windowWidth, windowHeight);
    // The frame went up top row first, so it is drawn flipped; the GPU picture was
    // rendered by OpenGL and is drawn as it is.
    compositor_->DrawLayer(*frameTexture_, Core::LayerBlendMode::Over, 1.0f, true);
    compositor_->DrawLayer(framebuffer_->Texture, mode, opacity, false);
    return true;
}

// Each object is disposed before its pointer is reset. The destructor calls this too, and a second
// call finds every pointer null and does nothing.
void GpuLayerHost::Dispose() {
    if (gradient_) gradient_->Dispose();
    if (shaderToy_) shaderToy_->Dispose();
    if (framebuffer_) framebuffer_->Dispose();
    if (frameTexture_) frameTexture_->Dispose();
    if (compositor_) compositor_->Dispose();
    gradient_.reset();
    shaderToy_.reset();
    framebuffer_.reset();
    frameTexture_.reset();
    compositor_.reset();
}

void InstallGpuLayers(RenderPipeline& pipeline) {
    // The factory makes a host with the default screen framebuffer 0, the window. The pipeline
    // calls it lazily when it meets its first GPU layer.
    pipeline.GpuLayerHostFactory = [] { return std::make_unique<GpuLayerHost>(); };
}

} // namespace Orvanti::Rendering::Gpu
