// Line field: a grid of short strokes that follow an animated flow field. Draws only the
// stroke pixels over whatever the target holds; takes no record; calling thread only.
#pragma once

#include <cstdint>

#include "effects/sources/ISourceEffect.h"

namespace Orvanti::Effects::Sources {

class LineFieldSourceEffect final : public ISourceEffect {
public:
    LineFieldSourceEffect() = default;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    // Bresenham, both end points drawn, pixels outside the target skipped.
    static void DrawLine(Rendering::FrameBuffer& target, int x0, int y0, int x1, int y1, uint32_t color);
};

} // namespace Orvanti::Effects::Sources
