// The contract of an effect drawn by a fragment shader: it binds `target` (which sets the
// viewport), draws the layer into its texture and binds the default framebuffer again
// before it returns. Release is each implementer's own Dispose.
#pragma once

#include "rendering/EffectContext.h"
#include "rendering/gpu/GpuFramebuffer.h"

namespace Orvanti::Rendering::Gpu {

class IGpuSourceEffect {
public:
    virtual ~IGpuSourceEffect() = default;
    virtual void Render(const EffectContext& context, GpuFramebuffer& target) = 0;
};

} // namespace Orvanti::Rendering::Gpu
