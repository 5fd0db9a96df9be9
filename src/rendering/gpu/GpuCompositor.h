// Draws textures over the whole window with a layer blend mode and an opacity: the CPU
// frame first, then the GPU layer's picture. Blending is switched on for one draw only.
// Multiply and Screen get their own blend functions; SoftLight has no fixed-function
// form and draws as Over. Not here: letterboxing (this path always fills the window).
// GL thread only.
#pragma once

#include "core/frame/LayerBlendMode.h"
#include "rendering/gpu/FullscreenQuad.h"
#include "rendering/gpu/GpuTexture.h"
#include "rendering/gpu/ShaderProgram.h"

namespace Orvanti::Rendering::Gpu {

class GpuCompositor {
public:
    // `screenFramebuffer` is the window's framebuffer: 0 for a real window; a context
    // without a window (tests) passes an offscreen one.
    explicit GpuCompositor(unsigned int screenFramebuffer = 0);
    ~GpuCompositor() { Dispose(); }
    GpuCompositor(const GpuCompositor&) = delete;
    GpuCompositor& operator=(const GpuCompositor&) = delete;

    // Binds the screen, sets the viewport to width × height and clears to opaque black.
    void BeginFrameToScreen(int width, int height) const;
    // Result = texel × opacity' combined with the screen by blendMode, where opacity' is
    // opacity clamped to 0..1. Texels count as premultiplied (Over: 1, 1 − src alpha).
    // flipY reads rows top first, for textures uploaded from a CPU frame.
    void DrawLayer(const GpuTexture& texture, Core::LayerBlendMode blendMode, float opacity, bool flipY);
    // Idempotent.
    void Dispose();

    // The source and destination factors the layer is blended with.
    struct BlendFactors {
        unsigned int Source;
        unsigned int Destination;
    };
    static BlendFactors FactorsFor(Core::LayerBlendMode mode);

private:
    unsigned int screenFramebuffer_;
    ShaderProgram program_;
    FullscreenQuad quad_;
    int opacityLocation_;
    int flipYLocation_;
    int textureLocation_;
};

} // namespace Orvanti::Rendering::Gpu
