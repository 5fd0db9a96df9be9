// Test card: colour ramps along x (red) and y (green) over a 16-pixel checker on blue.
// Takes no record; calling thread only.
#pragma once

#include "effects/sources/ISourceEffect.h"

namespace Orvanti::Effects::Sources {

class TestPatternSourceEffect final : public ISourceEffect {
public:
    TestPatternSourceEffect() = default;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
};

} // namespace Orvanti::Effects::Sources
