#include "effects/sources/generators/PsychedelicTextureSourceEffect.h"

#include <algorithm>
#include <cstring>

namespace Orvanti::Effects::Sources {

void PsychedelicTextureSourceEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const size_t count = target.PixelCount();
    // The size check also guards the copy: an array shorter than the frame is not shown.
    if (!TexturePixels.empty() && TextureWidth == target.Width && TextureHeight == target.Height &&
        TexturePixels.size() >= count) {
        std::memcpy(target.Data(), TexturePixels.data(), count * sizeof(uint32_t));
        return;
    }
    if (!context.IsLayered) std::fill(target.Pixels.begin(), target.Pixels.end(), EmptyFill);
}

} // namespace Orvanti::Effects::Sources
