// The one operation of a layer modifier: read `source`, write every pixel of `destination`.
#pragma once

#include "rendering/EffectContext.h"
#include "rendering/FrameBuffer.h"

namespace Orvanti::Effects::Modifiers {
class IModifierEffect {
public:
    virtual ~IModifierEffect() = default;
    virtual void Apply(const Rendering::EffectContext& context, const Rendering::FrameBuffer& source,
                       Rendering::FrameBuffer& destination) = 0;
};
} // namespace Orvanti::Effects::Modifiers
