// The one operation of a source effect: draw the whole target (or leave it transparent
// where the context says the target is a layer).
#pragma once

#include "rendering/EffectContext.h"
#include "rendering/FrameBuffer.h"

namespace Orvanti::Effects::Sources {
class ISourceEffect {
public:
    virtual ~ISourceEffect() = default;
    virtual void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) = 0;
    // True when Render with this context will write every pixel of `target` without reading
    // any first; the pipeline then skips clearing the target. Asked just before Render.
    virtual bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const { return false; }
};
} // namespace Orvanti::Effects::Sources
