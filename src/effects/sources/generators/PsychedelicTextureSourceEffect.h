// Psychedelic texture: shows the texture the host generates on the manual texture command,
// copied whole when its size matches the target. Takes no record.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/sources/ISourceEffect.h"

namespace Orvanti::Effects::Sources {

class PsychedelicTextureSourceEffect final : public ISourceEffect {
public:
    static constexpr uint32_t EmptyFill = 0xFF050510u;

    PsychedelicTextureSourceEffect() = default;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext& ctx, const Rendering::FrameBuffer& target) const override { return !ctx.IsLayered || (!TexturePixels.empty() && TextureWidth == target.Width && TextureHeight == target.Height && TexturePixels.size() >= target.PixelCount()); }

    // Written by the host between frames (pixels, then width, then height); empty = none.
    std::vector<uint32_t> TexturePixels;
    int TextureWidth = 0;
    int TextureHeight = 0;
};

} // namespace Orvanti::Effects::Sources
