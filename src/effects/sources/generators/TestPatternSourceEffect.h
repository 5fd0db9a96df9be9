// Test card: colour ramps along x (red) and y (green) over a 16-pixel checker on blue.
// Takes no record; calling thread only. Red and blue of a row depend only on x and the
// parity of its cell row, so the two kinds of row are made once per frame and each row of the
// frame adds its green to one of them.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/sources/ISourceEffect.h"

namespace Orvanti::Effects::Sources {

class TestPatternSourceEffect final : public ISourceEffect {
public:
    TestPatternSourceEffect() = default;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

private:
    std::vector<uint32_t> templates_;  // the two rows without green, side by side; sized to the target
};

} // namespace Orvanti::Effects::Sources
