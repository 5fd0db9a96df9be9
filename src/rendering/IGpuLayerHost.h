// The seam for layers drawn on the GPU: the pipeline hands such a layer over instead of
// rendering it on the CPU, and lets the host present the frame with the GPU picture on
// top. All GL objects (compositor, framebuffer, texture, GPU effects) live behind it.
#pragma once

#include "core/frame/EffectLayer.h"
#include "core/frame/LayerBlendMode.h"
#include "rendering/EffectContext.h"
#include "rendering/FrameBuffer.h"

namespace Orvanti::Rendering {
class IGpuLayerHost {
public:
    virtual ~IGpuLayerHost() = default;
    // Draws one UseGpu layer into the GPU framebuffer of width × height (made or re-made
    // at that size); layers of one frame draw into the same framebuffer in order.
    virtual void RenderLayer(const Core::EffectLayer& layer, const EffectContext& context, int width,
                             int height) = 0;
    // Shows `frame` and the GPU framebuffer over it; false when there is nothing to draw
    // with (then the plain presenter shows the frame).
    virtual bool Present(const FrameBuffer& frame, int windowWidth, int windowHeight, Core::LayerBlendMode mode,
                         float opacity) = 0;
    virtual void Dispose() = 0;
};
} // namespace Orvanti::Rendering
