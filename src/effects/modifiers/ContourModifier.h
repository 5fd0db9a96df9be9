// Contour of a layer: a 3 × 3 Sobel filter on the Rec. 601 luma (neighbours clamped at the
// buffer's edges), each channel moved from the source towards edge × edge colour. Owns one
// luma plane that grows to the largest layer met; nothing else persists.
#pragma once

#include <vector>

#include "effects/modifiers/ContourParams.h"
#include "effects/modifiers/IModifierEffect.h"

namespace Orvanti::Effects::Modifiers {

class ContourModifier final : public IModifierEffect {
public:
    void Apply(const Rendering::EffectContext& context, const Rendering::FrameBuffer& source,
               Rendering::FrameBuffer& destination) override;

    // clamp((int)((b − a) × t + a), 0, 255), the difference taken in integers.
    static int Lerp8(int a, int b, float t);

private:
    std::vector<float> luma_;
};

} // namespace Orvanti::Effects::Modifiers
