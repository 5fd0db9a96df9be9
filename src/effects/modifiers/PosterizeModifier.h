// Posterize of a layer: each pixel's Rec. 601 luma is snapped to one of Bands + 1 levels by
// scaling its three channels with one factor (hue and channel ratios kept until a channel
// saturates), then mixed with the source. Stateless and pixel-local; rows run four pixels
// at a time.
#pragma once

#include <cstdint>

#include "effects/modifiers/IModifierEffect.h"
#include "effects/modifiers/PosterizeParams.h"

namespace Orvanti::Effects::Modifiers {

class PosterizeModifier final : public IModifierEffect {
public:
    void Apply(const Rendering::EffectContext& context, const Rendering::FrameBuffer& source,
               Rendering::FrameBuffer& destination) override;

    // One pixel with step = 1 / Bands; `full` writes the posterised channels unmixed.
    static uint32_t PosterizePixel(uint32_t pixel, float step, float mix, bool full);
    // Rows [y0, y1) pixel by pixel, or four pixels at a time with the same float steps
    // (same bytes; the last width mod 4 pixels one by one).
    static void PosterizeRows(const Rendering::FrameBuffer& source, Rendering::FrameBuffer& destination, int y0,
                              int y1, float step, float mix, bool full, bool fourLane);
};

} // namespace Orvanti::Effects::Modifiers
